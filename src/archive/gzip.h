// Decompresses one gzip stream held in memory.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kelo::archive {

Result<std::string> decompress_gzip(std::string_view bytes);

}  // namespace kelo::archive
