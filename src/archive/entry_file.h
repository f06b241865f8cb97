// Copies the archive entry being visited into a file through a sibling temporary file, so that
// an interrupted copy never leaves a partial file under the target's name.
#pragma once

#include <filesystem>
#include <string>

#include "archive/archive_reader.h"
#include "base/result.h"

namespace kelo::install {

// Creates the target's missing parent folders; the result is the content's SHA-1 (lower-case hex).
Result<std::string> copy_entry_to_file(archive::EntryStream& stream, const std::filesystem::path& target);

// The SHA-1 of a file's content (lower-case hex); fails with "{path}: {system error}".
Result<std::string> sha1_of_file(const std::filesystem::path& path);

}  // namespace kelo::install
