// Memory figures of the machine and of the launcher's own process.
#pragma once

#include <cstdint>
#include <optional>

namespace kelo::platform {

// The machine's total physical memory in bytes; none when the system does not say.
std::optional<std::uint64_t> total_physical_memory();

// The launcher process's resident memory in bytes (/proc/self/statm); none when unreadable.
std::optional<std::uint64_t> resident_memory();

}  // namespace kelo::platform
