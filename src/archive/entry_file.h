// Copies the archive entry being visited into a file through a sibling temporary file, so that
// an interrupted copy never leaves a partial file under the target's name.
#pragma once

#include <filesystem>
#include <string>

#include "archive/archive_reader.h"
#include "base/result.h"
#include "base/temporary_sibling.h"

namespace kelo::archive {

// Creates the target's missing parent folders; the result is the content's SHA-1 (lower-case hex).
// Failures read "{path}: {system error}", or the archive's own text. The entries of one
// extraction share `stale` (not null), so that each folder is read once for leftovers.
Result<std::string> copy_entry_to_file(EntryStream& stream, const std::filesystem::path& target,
                                       StaleSiblings* stale = nullptr);

// Creates the folder with its parents; fails with "{path}: {system error}".
Result<void> create_entry_folders(const std::filesystem::path& path);

}  // namespace kelo::archive
