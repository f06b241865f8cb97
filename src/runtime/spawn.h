// Runs a function on a thread of its own; the handle joins that thread when it goes.
#pragma once

#include <future>
#include <thread>
#include <utility>

#include "runtime/task_handle.h"

namespace kelo::runtime {

template <class F>
TaskHandle<TaskResultOf<F>> spawn(F&& f) {
    using R = TaskResultOf<F>;
    std::promise<Joined<R>> promise;
    auto future = promise.get_future();
    std::jthread thread(
        [f = std::forward<F>(f), promise = std::move(promise)]() mutable { promise.set_value(run_captured(f)); });
    return TaskHandle<R>(std::move(future), std::move(thread));
}

}  // namespace kelo::runtime
