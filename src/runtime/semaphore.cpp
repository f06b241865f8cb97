/*
 * Counts permits under a mutex. acquire blocks on a condition variable until one is free,
 * try_acquire returns none at zero, and a permit hands its count back through release when
 * destroyed or overwritten.
 */
#include "runtime/semaphore.h"

namespace kelo::runtime {

Semaphore::Permit& Semaphore::Permit::operator=(Permit&& other) noexcept {
    if (this != &other) {
        // Assigning over a held permit gives the old one back first.
        if (owner_) owner_->release();
        // The source is left without an owner, so its destructor releases nothing.
        owner_ = std::exchange(other.owner_, nullptr);
    }
    return *this;
}

Semaphore::Permit::~Permit() {
    if (owner_) owner_->release();
}

Semaphore::Permit Semaphore::acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return available_ > 0; });
    --available_;
    return Permit(this);
}

std::optional<Semaphore::Permit> Semaphore::try_acquire() {
    std::lock_guard lock(mutex_);
    if (available_ == 0) return std::nullopt;
    --available_;
    return Permit(this);
}

std::size_t Semaphore::available() const {
    std::lock_guard lock(mutex_);
    return available_;
}

void Semaphore::release() {
    {
        std::lock_guard lock(mutex_);
        ++available_;
    }
    // Notified after unlocking; one waiter in acquire is woken for the single freed permit.
    freed_.notify_one();
}

}  // namespace kelo::runtime
