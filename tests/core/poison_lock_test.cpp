/*
 * Tests PoisonLock, which gives its value to a function run under the lock through with(), or to
 * the holder of the guard from lock(). An exception thrown while a guard is alive poisons the
 * value for good. An error Result does not poison it, and neither does an exception unwinding from
 * elsewhere.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "core/poison_lock.h"
#include "support/result_matchers.h"

namespace kelo::core {
namespace {

TEST(PoisonLock, AnExceptionInsideMarksTheValuePoisonedForGood) {
    PoisonLock<int> value(1);
    ASSERT_TRUE(value.with([](int& v) { v = 2; }));

    // The exception is thrown while the guard is alive and is caught inside the thread, so the
    // thread itself ends normally.
    std::thread failing([&] {
        try {
            auto guard = value.lock();
            **guard = 3;
            throw std::runtime_error("boom");
        } catch (const std::runtime_error&) {
        }
    });
    failing.join();

    EXPECT_TRUE(value.poisoned());
    // Poisoning is permanent: each later call fails with the same message and never runs the
    // function.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool ran = false;
        auto result = value.with([&](int&) { ran = true; });
        ASSERT_THAT(result, FailsWith("poisoned lock: another task failed inside"));
        EXPECT_FALSE(ran);
    }
}

TEST(PoisonLock, AnErrorResultIsNoAbnormalEnd) {
    PoisonLock<int> value(1);
    // A failed Result passes through with() unchanged and leaves the value usable and unchanged.
    auto result = value.with([](int&) -> Result<int> { return fail("ordinary"); });
    ASSERT_THAT(result, FailsWith("ordinary"));
    EXPECT_FALSE(value.poisoned());
    auto read = value.with([](int& v) -> Result<int> { return v; });
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, 1);
}

TEST(PoisonLock, ALockTakenWhileAnotherExceptionUnwindsIsNotPoisonedByIt) {
    PoisonLock<int> value(1);
    struct LocksOnUnwind {
        PoisonLock<int>& value;
        // This destructor takes the lock while the outside exception unwinds, and that exception
        // must not count as a failure inside the lock.
        ~LocksOnUnwind() {
            (void)value.with([](int& v) { v = 5; });
        }
    };
    try {
        LocksOnUnwind locker{value};
        throw std::runtime_error("outside");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(value.poisoned());
}

}  // namespace
}  // namespace kelo::core
