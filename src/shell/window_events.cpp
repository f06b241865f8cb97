#include "shell/window_events.h"

namespace kelo::shell {

bool hide_on_close(core::WindowHandle& window, WindowEvent event) {
    if (event != WindowEvent::close_requested) return false;
    (void)window.hide();  // a failure to hide is ignored
    return true;
}

}  // namespace kelo::shell
