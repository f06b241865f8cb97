// The joinable handle of a submitted or spawned task. An exception that escapes the task is
// caught on the task's own thread and becomes the error of `join`, so it never ends the process.
#pragma once

#include <chrono>
#include <exception>
#include <future>
#include <string>
#include <thread>
#include <type_traits>

#include "base/result.h"

namespace kelo::runtime {

template <class T>
struct JoinedOf {
    using type = Result<T>;
};
template <class T>
struct JoinedOf<Result<T>> {
    using type = Result<T>;
};
// A task returning T joins as Result<T>; one already returning a Result joins as that Result.
template <class T>
using Joined = typename JoinedOf<T>::type;

template <class F>
using TaskResultOf = std::invoke_result_t<std::decay_t<F>&>;

// Runs `f`, turning an escaped exception into an error.
template <class F>
Joined<TaskResultOf<F>> run_captured(F& f) {
    using R = TaskResultOf<F>;
    try {
        if constexpr (std::is_void_v<R>) {
            f();
            return success();
        } else {
            return Joined<R>(f());
        }
    } catch (const std::exception& e) {
        return fail(std::string("task failed: ") + e.what());
    } catch (...) {
        return fail("task failed");
    }
}

template <class T>
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::future<Joined<T>> future, std::jthread thread = {})
        : future_(std::move(future)), thread_(std::move(thread)) {}

    bool valid() const { return future_.valid(); }
    bool ready() const {
        return future_.valid() && future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    void wait() const {
        if (future_.valid()) future_.wait();
    }

    // Waits for the task and takes its result; a handle can be joined once.
    Joined<T> join() {
        if (!future_.valid()) return fail("task already joined");
        if (thread_.joinable()) thread_.join();
        try {
            return future_.get();
        } catch (const std::future_error&) {
            return fail("task dropped before it ran");
        }
    }

private:
    std::future<Joined<T>> future_;
    std::jthread thread_;  // set for spawned tasks: joined when the handle goes
};

}  // namespace kelo::runtime
