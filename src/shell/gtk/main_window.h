// The window `main` as a thread-safe handle: each operation is posted to the main thread and
// does nothing once the window is gone.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <memory>

#include "core/window_handle.h"

namespace kelo::shell {

class GtkMainWindow : public core::WindowHandle, public std::enable_shared_from_this<GtkMainWindow> {
public:
    explicit GtkMainWindow(GtkWindow* window) : window_(window) {}

    Result<void> show() override;
    Result<void> hide() override;
    Result<void> minimize() override;
    Result<void> unminimize() override;
    Result<void> set_focus() override;

    // Called on the main thread before the window is destroyed.
    void forget() { alive_ = false; }

private:
    template <class F>
    Result<void> post(F operation);

    GtkWindow* window_;
    std::atomic<bool> alive_{true};
};

}  // namespace kelo::shell
