// Threads for long blocking work (directory scans, waits on child processes): a new thread
// starts whenever a task would otherwise wait, up to a cap, and a thread left idle for the
// idle time ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/job_queue.h"
#include "runtime/task_handle.h"

namespace kelo::runtime {

class BlockingPool {
public:
    BlockingPool(std::size_t max_threads, std::chrono::milliseconds idle_time);
    // Runs the tasks already queued, then joins every thread.
    ~BlockingPool();
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    template <class F>
    TaskHandle<TaskResultOf<F>> submit(F&& f) {
        auto [job, handle] = make_job(std::forward<F>(f));
        enqueue(std::move(job));
        return std::move(handle);
    }

    // Threads alive now.
    std::size_t thread_count() const;

private:
    struct Worker {
        std::thread thread;
        bool finished = false;
    };

    void enqueue(Job job);
    void run(std::list<Worker>::iterator self);

    const std::size_t max_threads_;
    const std::chrono::milliseconds idle_time_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::list<Worker> workers_;
    std::size_t alive_ = 0;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace kelo::runtime
