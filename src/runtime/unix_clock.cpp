/*
 * Returns a callable that reads the system clock in whole seconds since 1970, never negative.
 */
#include "runtime/unix_clock.h"

#include <algorithm>
#include <chrono>

namespace kelo::runtime {

UnixClock system_unix_clock() {
    return [] {
        auto since = std::chrono::system_clock::now().time_since_epoch();
        // Clamps times before 1970 to 0.
        return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since).count());
    };
}

}  // namespace kelo::runtime
