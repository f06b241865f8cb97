// A value behind a mutex that is marked poisoned when a holder of its lock ends abnormally
// (an exception leaves the scope that holds it). From then on every use fails with
// "poisoned lock: another task failed inside" and changes nothing; the mark stays.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/result.h"

namespace kelo::core {

inline constexpr std::string_view kPoisonedLock = "poisoned lock: another task failed inside";

template <class T>
class PoisonLock {
public:
    class Guard {
    public:
        Guard(Guard&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)),
              lock_(std::move(other.lock_)),
              exceptions_(other.exceptions_) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (owner_ && std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
        }

        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

    private:
        friend class PoisonLock;
        explicit Guard(PoisonLock& owner)
            : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}

        PoisonLock* owner_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_;
    };

    PoisonLock() = default;
    explicit PoisonLock(T value) : value_(std::move(value)) {}
    PoisonLock(const PoisonLock&) = delete;
    PoisonLock& operator=(const PoisonLock&) = delete;

    // Takes the lock; a poisoned value gives the failure (the lock is released again).
    Result<Guard> lock() {
        Guard guard(*this);
        if (poisoned_) return fail(std::string(kPoisonedLock));
        return guard;
    }

    // Runs `body(T&)` under the lock. The body returns a Result of its own or nothing.
    template <class F>
    auto with(F&& body) -> std::conditional_t<std::is_void_v<std::invoke_result_t<F, T&>>, Result<void>,
                                              std::invoke_result_t<F, T&>> {
        auto guard = lock();
        if (!guard) return fail(guard.error());
        if constexpr (std::is_void_v<std::invoke_result_t<F, T&>>) {
            body(**guard);
            return success();
        } else {
            return body(**guard);
        }
    }

    bool poisoned() const { return poisoned_; }

private:
    std::mutex mutex_;
    T value_{};
    std::atomic<bool> poisoned_{false};
};

}  // namespace kelo::core
