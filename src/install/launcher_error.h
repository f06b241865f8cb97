// The install core's own failure: one message text, which is its whole display.
#pragma once

#include <string>

#include "base/result.h"

namespace kelo::install {

class LauncherError {
public:
    explicit LauncherError(std::string text) : text_(std::move(text)) {}

    const std::string& text() const { return text_; }

    // A LauncherError is returned wherever a failed Result is.
    operator Error() const& { return fail(text_); }
    operator Error() && { return fail(std::move(text_)); }

private:
    std::string text_;
};

}  // namespace kelo::install
