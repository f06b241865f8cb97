/*
 * Checks the counting semaphore. acquire blocks, and try_acquire returns an empty optional when no
 * permit is free. Each Permit gives itself back to the semaphore when destroyed, unless it was
 * moved from.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/semaphore.h"

namespace kelo::runtime {
namespace {

TEST(Semaphore, NeverLetsMoreThanItsPermitsInUnderManyThreads) {
    constexpr std::size_t kPermits = 3;
    Semaphore semaphore(kPermits);
    std::atomic<std::size_t> inside{0};
    std::atomic<std::size_t> most{0};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 16; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 300; ++i) {
                    auto permit = semaphore.acquire();
                    const std::size_t now = ++inside;
                    // Raises most to the highest value of inside seen. compare_exchange_weak
                    // reloads seen on failure, and the loop stops once most is at least now.
                    for (std::size_t seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
                    }
                    std::this_thread::yield();
                    --inside;
                }
            });
    }
    EXPECT_LE(most.load(), kPermits);
    EXPECT_GE(most.load(), 1u);
    // All permits are back once every thread has joined at the end of the block.
    EXPECT_EQ(semaphore.available(), kPermits);
}

TEST(Semaphore, PermitsGiveThemselvesBack) {
    Semaphore semaphore(1);
    auto first = semaphore.try_acquire();
    ASSERT_TRUE(first);
    EXPECT_FALSE(semaphore.try_acquire());
    auto moved = std::move(*first);
    first.reset();  // a moved-from permit gives nothing back
    EXPECT_EQ(semaphore.available(), 0u);
    { auto gone = std::move(moved); }
    EXPECT_EQ(semaphore.available(), 1u);
    auto again = semaphore.try_acquire();
    EXPECT_TRUE(again);
}

TEST(Semaphore, AWaitingAcquireProceedsWhenAPermitReturns) {
    Semaphore semaphore(1);
    std::optional<Semaphore::Permit> held = semaphore.acquire();
    std::atomic<bool> got{false};
    std::jthread waiter([&] {
        auto permit = semaphore.acquire();
        got = true;
    });
    // The waiter cannot have proceeded while held keeps the only permit.
    EXPECT_FALSE(got.load());
    held.reset();
    waiter.join();
    EXPECT_TRUE(got.load());
    EXPECT_EQ(semaphore.available(), 1u);
}

}  // namespace
}  // namespace kelo::runtime
