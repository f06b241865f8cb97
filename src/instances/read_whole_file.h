// Reads a whole file into memory; errors are the system's own texts.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace kelo::instances {

Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace kelo::instances
