// A clock that moves only when told to, and a sleeper that returns at once and moves that
// clock by the time asked for, so that waits and retries run instantly in tests.
#pragma once

#include <mutex>
#include <vector>

#include "runtime/clock.h"

namespace kelo::test {

class FakeClock final : public runtime::Clock {
public:
    // Starts an hour after the steady clock's epoch, so instants before "now" exist.
    FakeClock();

    runtime::Instant now() const override;
    void advance(runtime::Duration by);
    void set(runtime::Instant at);

private:
    mutable std::mutex mutex_;
    runtime::Instant now_;
};

class FakeSleeper final : public runtime::Sleeper {
public:
    explicit FakeSleeper(FakeClock& clock) : clock_(clock) {}

    void sleep_for(runtime::Duration duration) override;
    // Every duration asked for, in order.
    std::vector<runtime::Duration> sleeps() const;

private:
    FakeClock& clock_;
    mutable std::mutex mutex_;
    std::vector<runtime::Duration> sleeps_;
};

}  // namespace kelo::test
