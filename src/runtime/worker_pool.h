// A fixed number of threads running command tasks in submission order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/job_queue.h"
#include "runtime/task_handle.h"

namespace kelo::runtime {

class WorkerPool {
public:
    explicit WorkerPool(std::size_t threads);
    // Runs the tasks already queued, then joins every thread.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    template <class F>
    TaskHandle<TaskResultOf<F>> submit(F&& f) {
        auto [job, handle] = make_job(std::forward<F>(f));
        enqueue(std::move(job));
        return std::move(handle);
    }

    std::size_t size() const { return threads_.size(); }

private:
    void enqueue(Job job);
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace kelo::runtime
