// The page's alert and confirm, answered by a dialog of the launcher's own: titled with the
// product's name and modal to the window that shows the page.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace kelo::shell {

// From now on `view`'s alerts and confirms open a message dialog titled `title`; its other
// script dialogs (prompts, the question before leaving a page) stay the engine's.
void answer_script_dialogs(WebKitWebView* view, const std::string& title);

}  // namespace kelo::shell
