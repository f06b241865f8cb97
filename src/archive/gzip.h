// Decompresses one gzip stream held in memory.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kelo::archive {

// Output past `size_limit` bytes ends it with "Cannot decompress gzip data: larger than {n}
// bytes", before more is held.
Result<std::string> decompress_gzip(std::string_view bytes,
                                    std::size_t size_limit = std::numeric_limits<std::size_t>::max());

}  // namespace kelo::archive
