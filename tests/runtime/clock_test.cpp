/*
 * Checks the fake clock and sleeper through a retry loop like the installers use, and checks that
 * the steady clock does not run backwards across a real zero-length sleep.
 */
#include <gtest/gtest.h>

#include "runtime/clock.h"
#include "support/fake_clock.h"

namespace kelo::runtime {
namespace {

using namespace std::chrono_literals;

// A wait-and-retry loop of the kind the installers run: tries until `ok` says so.
int retry(Sleeper& sleeper, int attempts, Duration pause, const std::function<bool(int)>& ok) {
    // Returns the attempt number that succeeded, or 0 when all attempts fail. It sleeps after
    // every failed attempt, the last one included.
    for (int i = 1; i <= attempts; ++i) {
        if (ok(i)) return i;
        sleeper.sleep_for(pause);
    }
    return 0;
}

TEST(FakeClock, MovesOnlyWhenToldAndTheSleeperMovesItAtOnce) {
    test::FakeClock clock;
    test::FakeSleeper sleeper(clock);
    const Instant start = clock.now();
    EXPECT_EQ(clock.now(), start);
    // Success on attempt 3 means two failed attempts, so there are two 2-second sleeps and the
    // clock shows 4 seconds.
    EXPECT_EQ(retry(sleeper, 4, 2s, [](int attempt) { return attempt == 3; }), 3);
    EXPECT_EQ(clock.now() - start, 4s);
    EXPECT_EQ(sleeper.sleeps(), (std::vector<Duration>{2s, 2s}));
    clock.advance(150ms);
    EXPECT_EQ(clock.now() - start, 4150ms);
    clock.set(start);
    EXPECT_EQ(clock.now(), start);
    // Subtracting 200ms still lands after a default Instant, so the fake clock does not start at
    // zero.
    EXPECT_GT(clock.now() - 200ms, Instant{});
}

TEST(SteadyClock, NeverRunsBackwards) {
    SteadyClock clock;
    ThreadSleeper sleeper;
    const Instant before = clock.now();
    sleeper.sleep_for(0ms);
    EXPECT_LE(before, clock.now());
}

}  // namespace
}  // namespace kelo::runtime
