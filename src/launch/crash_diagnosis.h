// Turns a finished session's kept output and exit code into a crash diagnosis: whether the
// game crashed, why, the last lines, the blamed mods and the suggested actions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/crash_diagnostics.h"

namespace kelo::launch {

using core::CrashAction;
using core::CrashDiagnostics;
using core::new_crash_action;

// What the rules look up outside the output.
struct CrashLookups {
    // The Java major a version identifier needs.
    std::function<unsigned(std::string_view version_id)> required_java_major;
    // The graphics driver download page the driver rule suggests.
    std::string driver_page;
};

// None when the game did not crash: no crash marker in the output and the exit code is 0
// or unknown.
std::optional<CrashDiagnostics> diagnose_crash(std::string_view output, std::optional<std::int32_t> exit_code,
                                               std::string_view version_id, std::int32_t memory_mb,
                                               const CrashLookups& lookups);

// The trimmed text between the first pair of single quotes after the first occurrence of
// `marker`; none when missing, blank or longer than 60 bytes.
std::optional<std::string> quoted_name_after(std::string_view line, std::string_view marker);

}  // namespace kelo::launch
