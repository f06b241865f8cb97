/*
 * Implements the test clock and sleeper. The clock's instant changes only through advance or set,
 * each under its mutex, and the sleeper records each requested duration and then advances that
 * clock by it.
 */
#include "support/fake_clock.h"

namespace kelo::test {

FakeClock::FakeClock() : now_(runtime::Instant{} + std::chrono::hours(1)) {}

runtime::Instant FakeClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void FakeClock::advance(runtime::Duration by) {
    std::lock_guard lock(mutex_);
    now_ += by;
}

void FakeClock::set(runtime::Instant at) {
    std::lock_guard lock(mutex_);
    now_ = at;
}

void FakeSleeper::sleep_for(runtime::Duration duration) {
    {
        std::lock_guard lock(mutex_);
        sleeps_.push_back(duration);
    }
    // The clock is advanced after the sleeper's lock is released, so the two mutexes are never
    // held together.
    clock_.advance(duration);
}

std::vector<runtime::Duration> FakeSleeper::sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

}  // namespace kelo::test
