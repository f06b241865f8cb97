/*
 * The first call fixes the milliseconds elapsed since the recorded start, and later calls return
 * that same figure; with no start, nothing is measured.
 */
#include "core/app_handle.h"

namespace kelo::core {

std::uint64_t StartupClock::startup_time_ms() {
    std::call_once(measured_, [this] {
        if (!start_) return;
        const auto elapsed = std::chrono::steady_clock::now() - *start_;
        startup_time_ms_ =
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    });
    return startup_time_ms_;
}

}  // namespace kelo::core
