// Wall-clock seconds since 1970, as a dependency so that tests can set the time.
#pragma once

#include <cstdint>
#include <functional>

namespace kelo::runtime {

using UnixClock = std::function<std::int64_t()>;

// The system's clock; 0 before 1970.
UnixClock system_unix_clock();

}  // namespace kelo::runtime
