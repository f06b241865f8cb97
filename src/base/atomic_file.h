// Whole-file replacement that no reader ever sees torn: the bytes go to a temporary sibling of
// its own (`<name>.<tag>.tmp`, base/temporary_sibling.h), are flushed to disk, and the sibling
// is renamed over the target, so writers of one file at the same time each succeed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace kelo {

// The folder must exist. A link at the temporary name is never followed. On failure the
// target is unchanged and the temporary file is removed; the text is the system's.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0644);

// The same, for a file made once: the name is given only while nothing has it, so a file
// there is never replaced. False when the name was taken (the bytes then went nowhere).
Result<bool> write_new_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0644);

}  // namespace kelo
