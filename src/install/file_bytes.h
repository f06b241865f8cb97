// Whole-file reads for the documents the install core looks at but never needs to explain
// a failure of.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kelo::install {

// The file's bytes; none when it cannot be opened or read (a folder included).
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace kelo::install
