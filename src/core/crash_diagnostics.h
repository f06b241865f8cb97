// The crash diagnosis of one finished game session and its suggested actions, with their
// compact JSON form (the payload of "minecraft-crash-diagnostic" and the crash command's
// answer).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"

namespace kelo::core {

struct CrashAction {
    std::string kind;   // "set-ram", "install-java", "disable-mod", "open-url", "open-folder"
    std::string label;  // button text
    std::string arg;    // the argument of the action; empty when the kind needs none
    std::string hint;   // one-line explanation
};

struct CrashDiagnostics {
    bool hasCrashed = true;
    std::optional<std::int32_t> exitCode;  // none when the wait or the code read failed
    std::string reason;
    std::string tail;                   // last lines of the kept output, joined with "\n"
    std::vector<std::string> culprits;  // blamed mods, first appearance order, no repeats
    std::vector<CrashAction> actions;   // never empty in a built diagnosis
};

CrashAction new_crash_action(std::string_view kind, std::string_view label, std::string_view arg,
                             std::string_view hint);

// The JSON value with the keys in order: hasCrashed, exitCode, reason, tail, culprits, actions.
Json crash_diagnostics_json(const CrashDiagnostics& diagnostics);
// Its compact text.
std::string serialize_crash_diagnostics(const CrashDiagnostics& diagnostics);

}  // namespace kelo::core
