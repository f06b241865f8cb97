// A queue entry of the pools: a type-erased move-only task that records its own result.
#pragma once

#include <future>
#include <utility>

#include "runtime/task_handle.h"

namespace kelo::runtime {

using Job = std::packaged_task<void()>;

// Wraps `f` into a Job and the handle that receives its result or exception.
template <class F>
std::pair<Job, TaskHandle<TaskResultOf<F>>> make_job(F&& f) {
    using R = TaskResultOf<F>;
    std::packaged_task<R()> task(std::forward<F>(f));
    TaskHandle<R> handle{task.get_future()};
    Job job([task = std::move(task)]() mutable { task(); });
    return {std::move(job), std::move(handle)};
}

}  // namespace kelo::runtime
