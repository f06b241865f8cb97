// Time as a dependency: code that waits or measures takes a Clock and a Sleeper, so tests can
// hand it fakes that advance at once.
#pragma once

#include <chrono>

namespace kelo::runtime {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
};

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep_for(Duration duration) = 0;
};

// The monotonic system clock.
class SteadyClock final : public Clock {
public:
    Instant now() const override { return std::chrono::steady_clock::now(); }
};

// Blocks the calling thread.
class ThreadSleeper final : public Sleeper {
public:
    void sleep_for(Duration duration) override;
};

}  // namespace kelo::runtime
