// Where the running program's executable file is.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace kelo::platform {

// The absolute path of the running executable (/proc/self/exe), or the system's error text.
Result<std::filesystem::path> executable_path();

}  // namespace kelo::platform
