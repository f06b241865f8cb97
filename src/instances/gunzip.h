// Decompresses one gzip member held in memory (servers.dat may be stored compressed).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace kelo::instances {

Result<std::vector<std::uint8_t>> gunzip(std::span<const std::uint8_t> compressed);

}  // namespace kelo::instances
