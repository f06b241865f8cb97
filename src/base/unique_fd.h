// An owned file descriptor, closed when its owner goes.
#pragma once

#include <utility>

namespace kelo {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    // The moved-from owner is left at -1, so only one of the two ever closes the descriptor.
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }

    // The caller then owns the descriptor; this owner holds -1 and closes nothing.
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

private:
    // Any negative value means no descriptor.
    int fd_ = -1;
};

}  // namespace kelo
