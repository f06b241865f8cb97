/*
 * Starts a fixed set of threads that take jobs from one queue in order. Destruction sets stopping,
 * wakes every thread, and joins them after the queue is drained.
 */
#include "runtime/worker_pool.h"

namespace kelo::runtime {

WorkerPool::WorkerPool(std::size_t threads) {
    // A count of zero still starts one thread.
    if (threads == 0) threads = 1;
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void WorkerPool::enqueue(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // With an empty queue the wait only ends once stopping is set, so the thread exits after
        // the last job.
        if (jobs_.empty()) return;  // stopping, and nothing left to run
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace kelo::runtime
