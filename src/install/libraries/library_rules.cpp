/*
 * Decides whether a library entry applies on this system by walking its rules in order; the last
 * matching rule wins.
 */
#include "install/libraries/library_rules.h"

#include "base/json.h"
#include "install/os_name.h"

namespace kelo::install {
namespace {

// True when the rule names no operating system or names this one.
bool rule_applies(const Json& rule) {
    const auto os = rule.find("os");
    // Only os.name is compared; any other key of `os` is ignored.
    if (os == rule.end() || !os->is_object()) return true;
    const auto name = os->find("name");
    if (name == os->end() || !name->is_string()) return true;
    return name->get_ref<const std::string&>() == current_os_name();
}

}  // namespace

bool library_rules_allow(const Json& entry) {
    if (!entry.is_object()) return true;
    const auto rules = entry.find("rules");
    if (rules == entry.end()) return true;
    if (!rules->is_array()) return false;
    bool allowed = false;
    for (const auto& rule : *rules) {
        if (!rule.is_object()) continue;
        const auto action = rule.find("action");
        if (action == rule.end() || !action->is_string() || !rule_applies(rule)) continue;
        // For [allow, disallow with os.name "osx"] the result is false where current_os_name is
        // "osx" and true elsewhere.
        if (*action == "allow") allowed = true;
        else if (*action == "disallow") allowed = false;
    }
    return allowed;
}

}  // namespace kelo::install
