// The joinable handle of a submitted or spawned task. An exception that escapes the task is
// caught and becomes the error of `join`, so it never ends the process.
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

template <class T>
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::future<T> future, std::jthread thread = {})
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
        try {
            if constexpr (std::is_void_v<T>) {
                future_.get();
                return success();
            } else {
                return Joined<T>(future_.get());
            }
        } catch (const std::exception& e) {
            return fail(std::string("task failed: ") + e.what());
        } catch (...) {
            return fail("task failed");
        }
    }

private:
    std::future<T> future_;
    std::jthread thread_;  // set for spawned tasks: joined when the handle goes
};

template <class F>
using TaskResultOf = std::invoke_result_t<std::decay_t<F>&>;

}  // namespace kelo::runtime
