// Which process, on which boot of the machine: a pid alone may be reused once its process
// has ended, so the process's start time (clock ticks after boot) goes with it, and the boot
// (/proc/sys/kernel/random/boot_id) says whose ticks those are. Lets a file name its writer
// where no lock can tell whether that writer lives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelo::platform {

struct ProcessIdentity {
    std::string boot;  // the boot's id: 36 characters, lower-case hex digits and "-"
    std::uint64_t pid = 0;
    std::uint64_t start = 0;

    // "<boot> <pid> <start>", the form `parse_process_identity` reads back.
    std::string text() const;
    bool operator==(const ProcessIdentity&) const = default;
};

// The identity of the process `pid` on this boot, this process's by default; absent where
// /proc does not tell it.
std::optional<ProcessIdentity> process_identity(std::uint64_t pid);
std::optional<ProcessIdentity> this_process_identity();

// Strictly the form `text` writes; absent for anything else.
std::optional<ProcessIdentity> parse_process_identity(std::string_view text);

enum class Liveness { alive, gone, unknown };

// gone: another boot's process, or none with that pid, or one started at another time (the
// pid was reused); unknown when this boot or that process cannot be looked at.
Liveness liveness_of(const ProcessIdentity& process);

}  // namespace kelo::platform
