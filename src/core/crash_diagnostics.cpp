/*
 * Turns a crash diagnosis into a JSON object with a fixed key order, and into that object's
 * compact text.
 */
#include "core/crash_diagnostics.h"

#include "base/json.h"
#include "base/json_writer.h"

namespace kelo::core {

CrashAction new_crash_action(std::string_view kind, std::string_view label, std::string_view arg,
                             std::string_view hint) {
    return CrashAction{std::string(kind), std::string(label), std::string(arg), std::string(hint)};
}

Json crash_diagnostics_json(const CrashDiagnostics& diagnostics) {
    Json culprits = Json::array();
    // Culprits keep the order they are stored in.
    for (const auto& culprit : diagnostics.culprits) culprits.push_back(culprit);
    Json actions = Json::array();
    for (const auto& action : diagnostics.actions) {
        Json item = Json::object();
        item["kind"] = action.kind;
        item["label"] = action.label;
        item["arg"] = action.arg;
        item["hint"] = action.hint;
        actions.push_back(std::move(item));
    }
    Json out = Json::object();
    out["hasCrashed"] = diagnostics.hasCrashed;
    // The 32-bit code is widened to a 64-bit JSON number; a missing code becomes null rather than
    // a dropped key.
    out["exitCode"] = diagnostics.exitCode ? Json(static_cast<std::int64_t>(*diagnostics.exitCode)) : Json(nullptr);
    out["reason"] = diagnostics.reason;
    out["tail"] = diagnostics.tail;
    out["culprits"] = std::move(culprits);
    out["actions"] = std::move(actions);
    return out;
}

std::string serialize_crash_diagnostics(const CrashDiagnostics& diagnostics) {
    return write_json_compact(crash_diagnostics_json(diagnostics));
}

}  // namespace kelo::core
