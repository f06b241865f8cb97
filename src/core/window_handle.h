// The application's window `main`, as the back end may move it: the shell implements it;
// a front end without a window has none.
#pragma once

#include "base/result.h"

namespace kelo::core {

class WindowHandle {
public:
    virtual ~WindowHandle() = default;
    // Safe to call from any thread.
    virtual Result<void> show() = 0;
    virtual Result<void> hide() = 0;
    virtual Result<void> minimize() = 0;
    virtual Result<void> unminimize() = 0;
    virtual Result<void> set_focus() = 0;
};

}  // namespace kelo::core
