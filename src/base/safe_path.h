// Joining outside text (an identifier, a file name from an archive or a service) into a
// path without ever leaving the root it is joined to.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kelo {

// True for a segment that names one entry inside a folder: not empty, not "." or "..",
// no "/" or "\", no control character (U+0000-U+001F, U+007F-U+009F), and not a drive
// prefix such as "C:".
bool is_safe_path_segment(std::string_view segment);

// Joins a relative path of "/"-separated segments below `root`; every segment must pass
// `is_safe_path_segment`. Fails with "Unsafe path: {}" otherwise.
Result<std::filesystem::path> safe_join(const std::filesystem::path& root, std::string_view relative);

// True when `text` holds a control character (U+0000-U+001F, U+007F-U+009F).
bool has_control_character(std::string_view text);

// `text` for a message: each control character written as "\u" and four hex digits, so that
// neither a NUL nor a line break of an outside name reaches the message raw.
std::string escape_control_characters(std::string_view text);

}  // namespace kelo
