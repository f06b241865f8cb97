/*
 * Runs jobs from one queue guarded by a single mutex. A job either wakes an idle thread or starts
 * a new worker, up to the cap. A worker that waits the idle time without work marks itself
 * finished and ends. Finished workers are joined by the next call that starts a thread, or by the
 * destructor.
 */
#include "runtime/blocking_pool.h"

namespace kelo::runtime {

// A cap of zero is raised to one, so jobs can still run.
BlockingPool::BlockingPool(std::size_t max_threads, std::chrono::milliseconds idle_time)
    : max_threads_(max_threads == 0 ? 1 : max_threads), idle_time_(idle_time) {}

BlockingPool::~BlockingPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.thread.join();
}

std::size_t BlockingPool::thread_count() const {
    std::lock_guard lock(mutex_);
    return alive_;
}

void BlockingPool::enqueue(Job job) {
    std::list<Worker> ended;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        // Each idle thread can take one queued job: with 2 idle threads and 2 jobs queued, a wake
        // is enough, while a third job starts a thread. At the cap, the job waits in the queue.
        if (jobs_.size() <= idle_) {
            wake_.notify_one();
        } else if (alive_ < max_threads_ && !stopping_) {  // while stopping, the live threads drain the queue
            // Threads that have ended are joined here, outside the lock.
            for (auto it = workers_.begin(); it != workers_.end();) {
                auto next = std::next(it);
                if (it->finished) ended.splice(ended.end(), workers_, it);
                it = next;
            }
            // List iterators stay valid when other nodes are spliced away, so each worker can keep
            // its own.
            auto self = workers_.emplace(workers_.end());
            ++alive_;
            // The lock is held here, so the new thread cannot mark itself finished before its
            // thread object is stored.
            self->thread = std::thread([this, self] { run(self); });
        }
    }
    for (auto& worker : ended) worker.thread.join();
}

void BlockingPool::run(std::list<Worker>::iterator self) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!jobs_.empty()) {
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
            continue;
        }
        // Stopping is checked only once the queue is empty, so queued jobs still run.
        if (stopping_) break;
        ++idle_;
        const bool woken = wake_.wait_for(lock, idle_time_, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        // A timeout with no job ends the thread.
        if (!woken) break;
    }
    --alive_;
    // Set under the lock after the last use of shared state, so joining a finished worker only
    // waits for its return.
    self->finished = true;
}

}  // namespace kelo::runtime
