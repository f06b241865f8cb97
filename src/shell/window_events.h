// The window-event hook: closing the window only hides it, so the program lives on in the tray.
#pragma once

#include "core/window_handle.h"

namespace kelo::shell {

enum class WindowEvent { close_requested, focused, unfocused, moved, resized, destroyed };

// True when the event's default action (closing) must be prevented.
bool hide_on_close(core::WindowHandle& window, WindowEvent event);

}  // namespace kelo::shell
