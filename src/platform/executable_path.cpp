/*
 * Reads the /proc/self/exe link, which the kernel keeps pointing at the running executable's file.
 */
#include "platform/executable_path.h"

#include <system_error>

namespace kelo::platform {

Result<std::filesystem::path> executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return fail(error.message());
    return path;
}

}  // namespace kelo::platform
