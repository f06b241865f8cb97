// A counting semaphore whose permits give themselves back when they go. The semaphore must
// outlive its permits; tasks that carry permits across threads share it through a shared_ptr.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>

namespace kelo::runtime {

class Semaphore {
public:
    class Permit {
    public:
        Permit(Permit&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Permit& operator=(Permit&& other) noexcept;
        Permit(const Permit&) = delete;
        Permit& operator=(const Permit&) = delete;
        ~Permit();

    private:
        friend class Semaphore;
        explicit Permit(Semaphore* owner) : owner_(owner) {}
        Semaphore* owner_;
    };

    explicit Semaphore(std::size_t permits) : available_(permits) {}
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    Permit acquire();
    std::optional<Permit> try_acquire();
    std::size_t available() const;

private:
    void release();

    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t available_;
};

}  // namespace kelo::runtime
