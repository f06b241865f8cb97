// A window that records the operations asked of it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/window_handle.h"

namespace kelo::launch::test_support {

// A WindowHandle for tests that records the name of each requested operation in call order and
// answers success to every one; set_focus is stored as "focus". A mutex guards the list, and
// operations() returns a copy, so a test can read it while other threads call the window.
class RecordingWindow final : public core::WindowHandle {
public:
    Result<void> show() override { return record("show"); }
    Result<void> hide() override { return record("hide"); }
    Result<void> minimize() override { return record("minimize"); }
    Result<void> unminimize() override { return record("unminimize"); }
    Result<void> set_focus() override { return record("focus"); }

    std::vector<std::string> operations() const {
        std::lock_guard lock(mutex_);
        return operations_;
    }

private:
    Result<void> record(std::string operation) {
        std::lock_guard lock(mutex_);
        operations_.push_back(std::move(operation));
        return success();
    }

    mutable std::mutex mutex_;
    std::vector<std::string> operations_;
};

}  // namespace kelo::launch::test_support
