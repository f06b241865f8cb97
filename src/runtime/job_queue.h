// A queue entry of the pools: a type-erased move-only task that hands its result to its handle.
#pragma once

#include <future>
#include <utility>

#include "runtime/task_handle.h"

namespace kelo::runtime {

using Job = std::packaged_task<void()>;

// Wraps `f` into a Job and the handle that receives its result.
template <class F>
std::pair<Job, TaskHandle<TaskResultOf<F>>> make_job(F&& f) {
    using R = TaskResultOf<F>;
    std::promise<Joined<R>> promise;
    TaskHandle<R> handle{promise.get_future()};
    Job job([f = std::forward<F>(f), promise = std::move(promise)]() mutable { promise.set_value(run_captured(f)); });
    return {std::move(job), std::move(handle)};
}

}  // namespace kelo::runtime
