// Reads a whole file into memory: the one reader the tree uses, the counterpart of
// write_file_atomically.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace kelo {

// The file's bytes; fails with the system's text (a folder fails too).
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace kelo
