#include "platform/memory_info.h"

#include <unistd.h>

#include <fstream>

namespace kelo::platform {
namespace {

std::optional<std::uint64_t> page_size() {
    const long size = ::sysconf(_SC_PAGESIZE);
    if (size <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

}  // namespace

std::optional<std::uint64_t> total_physical_memory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const auto size = page_size();
    if (pages <= 0 || !size) return std::nullopt;
    return static_cast<std::uint64_t>(pages) * *size;
}

std::optional<std::uint64_t> resident_memory() {
    // statm holds sizes in pages: total program size, then the resident set.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t total = 0;
    std::uint64_t resident = 0;
    const auto size = page_size();
    if (!(statm >> total >> resident) || !size) return std::nullopt;
    return resident * *size;
}

}  // namespace kelo::platform
