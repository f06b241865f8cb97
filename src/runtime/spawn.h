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
    std::packaged_task<R()> task(std::forward<F>(f));
    auto future = task.get_future();
    std::jthread thread([task = std::move(task)]() mutable { task(); });
    return TaskHandle<R>(std::move(future), std::move(thread));
}

}  // namespace kelo::runtime
