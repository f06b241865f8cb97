/*
 * Tests three ways to run tasks: the worker pool with a fixed thread count, the blocking pool, and
 * spawn. The blocking pool starts threads on demand up to a cap and ends idle ones after a
 * timeout; spawn runs one thread per handle. Each returns a TaskHandle whose join yields a Result.
 * Gate lets tests hold tasks inside a pool to prove how many run at once.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/blocking_pool.h"
#include "runtime/spawn.h"
#include "runtime/worker_pool.h"
#include "support/result_matchers.h"

namespace kelo::runtime {
namespace {

using namespace std::chrono_literals;

// Counts threads that have reached it and lets them wait until it is opened.
class Gate {
public:
    // Notifies before waiting, so a thread blocked in wait_for_arrivals sees the new count;
    // arrivals stay parked until open is called.
    void arrive_and_wait() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void wait_for_arrivals(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return arrived_ >= count; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int arrived() {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool open_ = false;
};

TEST(WorkerPool, RunsTasksAndHandsBackTheirResults) {
    WorkerPool pool(3);
    EXPECT_EQ(pool.size(), 3u);
    std::vector<TaskHandle<int>> handles;
    for (int i = 0; i < 50; ++i) handles.push_back(pool.submit([i] { return i * i; }));
    int sum = 0;
    for (auto& h : handles) {
        auto value = h.join();
        ASSERT_THAT(value, IsOk());
        sum += *value;
    }
    // The sum of squares of 0 to 49 is 49*50*99/6 = 40425.
    EXPECT_EQ(sum, 40425);
}

TEST(WorkerPool, RunsTasksOnSeveralThreadsAtOnce) {
    WorkerPool pool(2);
    Gate gate;
    auto a = pool.submit([&] { gate.arrive_and_wait(); });
    auto b = pool.submit([&] { gate.arrive_and_wait(); });
    // Both tasks can arrive only if the two workers run them at the same time; with one thread
    // this would wait forever.
    gate.wait_for_arrivals(2);
    gate.open();
    EXPECT_TRUE(a.join());
    EXPECT_TRUE(b.join());
}

TEST(WorkerPool, CapturesAnExceptionAndKeepsWorking) {
    WorkerPool pool(1);
    auto thrown = pool.submit([]() -> int { throw std::runtime_error("boom"); });
    auto odd = pool.submit([] { throw 42; });
    auto after = pool.submit([] { return std::string("still here"); });
    auto first = thrown.join();
    // A std::exception becomes a failure carrying its what() text, while a thrown non-exception
    // value gives only the bare message.
    ASSERT_THAT(first, FailsWith("task failed: boom"));
    auto second = odd.join();
    ASSERT_THAT(second, FailsWith("task failed"));
    auto third = after.join();
    ASSERT_THAT(third, IsOk());
    EXPECT_EQ(*third, "still here");
    EXPECT_FALSE(thrown.join());  // joined once only
}

TEST(WorkerPool, ATaskReturningAResultJoinsAsThatResult) {
    WorkerPool pool(1);
    auto good = pool.submit([]() -> Result<int> { return 7; });
    auto bad = pool.submit([]() -> Result<void> { return fail("Invalid identifier"); });
    auto g = good.join();
    // A task that already returns a Result is not wrapped again, so join gives Result<int> rather
    // than a nested Result.
    static_assert(std::is_same_v<decltype(g), Result<int>>);
    ASSERT_TRUE(g);
    EXPECT_EQ(*g, 7);
    auto b = bad.join();
    ASSERT_THAT(b, FailsWith("Invalid identifier"));
}

TEST(WorkerPool, RunsWhatIsQueuedBeforeItGoes) {
    std::atomic<int> ran{0};
    {
        WorkerPool pool(1);
        // Leaving the block destroys the pool, which still runs all 20 queued tasks on its single
        // thread before ending.
        for (int i = 0; i < 20; ++i) (void)pool.submit([&ran] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 20);
}

TEST(BlockingPool, GrowsOnDemandUpToItsCap) {
    BlockingPool pool(3, 60s);
    EXPECT_EQ(pool.thread_count(), 0u);
    Gate gate;
    std::vector<TaskHandle<void>> handles;
    for (int i = 0; i < 5; ++i) {
        // Threads start only as tasks arrive and never exceed 3, so two of the five tasks wait in
        // the queue until the gate opens.
        handles.push_back(pool.submit([&] { gate.arrive_and_wait(); }));
        EXPECT_LE(pool.thread_count(), 3u);
    }
    gate.wait_for_arrivals(3);
    EXPECT_EQ(pool.thread_count(), 3u);
    gate.open();
    for (auto& h : handles) EXPECT_TRUE(h.join());
    EXPECT_EQ(gate.arrived(), 5);
}

TEST(BlockingPool, IdleThreadsEnd) {
    // A zero idle timeout ends a thread as soon as it has no task.
    BlockingPool pool(2, 0ms);
    auto value = pool.submit([] { return 5; }).join();
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, 5);
    while (pool.thread_count() != 0) std::this_thread::yield();
    // A later task starts a fresh thread.
    EXPECT_TRUE(pool.submit([] {}).join());
}

TEST(BlockingPool, CapturesAnException) {
    BlockingPool pool(1, 60s);
    auto failed = pool.submit([] { throw std::logic_error("scan failed"); }).join();
    ASSERT_THAT(failed, FailsWith("task failed: scan failed"));
    // The pool still runs tasks after one has thrown.
    EXPECT_TRUE(pool.submit([] {}).join());
}

TEST(Spawn, JoinsItsThreadWhenTheHandleGoes) {
    std::atomic<int> value{0};
    {
        // The handle's destructor joins the thread, so the write is visible once the block ends.
        auto handle = spawn([&value] { value = 9; });
    }
    EXPECT_EQ(value.load(), 9);
    auto thrown = spawn([]() -> int { throw std::runtime_error("relay ended"); }).join();
    ASSERT_THAT(thrown, FailsWith("task failed: relay ended"));
    auto result = spawn([] { return 3; }).join();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 3);
}

}  // namespace
}  // namespace kelo::runtime
