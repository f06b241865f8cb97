// The application's one window as the back end sees it. Every operation may be called from
// any thread; a failure is ignored.
#pragma once

namespace kelo::core {

class WindowHandle {
public:
    virtual ~WindowHandle() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void minimize() = 0;
    virtual void unminimize() = 0;
    virtual void set_focus() = 0;
};

}  // namespace kelo::core
