/*
 * Scans a device folder for a render node that this process may open for reading and writing.
 */
#include "platform/gpu_device.h"

#include <unistd.h>

#include <system_error>

namespace kelo::platform {

bool gpu_render_node_available(const std::filesystem::path& folder) {
    std::error_code error;
    // Any iteration error, including a missing or unreadable folder, ends the scan with false.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->path().filename().string().starts_with("renderD")) continue;
        if (::access(it->path().c_str(), R_OK | W_OK) == 0) return true;
    }
    return false;
}

}  // namespace kelo::platform
