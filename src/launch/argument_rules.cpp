/*
 * Turns the JSON argument lists of version documents and loader profiles into launch arguments.
 * collect walks each element: plain texts are appended, and objects need a value and, when they
 * carry rules, pass only if rules_allow says so. append_value then adds a text or a list of texts.
 * rules_allow checks each rule's action against this system's os name and, for game arguments
 * only, against the feature map. JVM values are appended whole; game values are split at spaces
 * and deduplicated.
 */
#include "launch/argument_rules.h"

#include <optional>

#include "base/json.h"
#include "install/os_name.h"

namespace kelo::launch {
namespace {

enum class Kind { jvm, game };

// The message names the list kind and the fault, followed by the element's JSON text.
Error malformed(Kind kind, std::string_view what, const Json& element) {
    return fail(std::string(kind == Kind::jvm ? "Invalid JVM argument" : "Invalid game argument") + " (" +
                std::string(what) + "): " + element.dump());
}

// `os.name` of a rule compared with this system; none when the rule has no name.
Result<std::optional<bool>> os_matches(Kind kind, const Json& rule, bool name_required) {
    // Called only for rules that contain "os", so the lookup finds it.
    const auto os = rule.find("os");
    if (!os->is_object()) return malformed(kind, "os is not an object", rule);
    const auto name = os->find("name");
    if (name == os->end()) {
        if (name_required) return malformed(kind, "os without name", rule);
        return std::optional<bool>();
    }
    if (!name->is_string()) return malformed(kind, "os name is not a text", rule);
    return std::optional<bool>(name->get_ref<const std::string&>() == install::current_os_name());
}

Result<bool> features_match(Kind kind, const Json& rule, const FeatureMap& features) {
    const Json& wanted = rule.at("features");
    if (!wanted.is_object()) return malformed(kind, "features is not an object", rule);
    // Each member is compared by its JSON text: true matches the feature value "true", while a
    // JSON string matches only a value that includes its quote marks.
    for (const auto& [key, value] : wanted.items()) {
        const auto have = features.find(key);
        if (have == features.end() || have->second != value.dump()) return false;
    }
    return true;
}

Result<bool> rules_allow(Kind kind, const Json& rules, const FeatureMap* features) {
    // Rules apply in order and the last one that matches decides; with none matching, the element
    // is left out. Example: allow, then disallow with os name "osx", run on osx gives false.
    bool allowed = false;
    for (const Json& rule : rules) {
        if (!rule.is_object()) return malformed(kind, "rule is not an object", rule);
        const auto action = rule.find("action");
        if (action == rule.end() || !action->is_string()) return malformed(kind, "rule without action", rule);
        const bool has_os = rule.contains("os");
        if (*action == "allow") {
            // Only game lists pass features, so in a JVM list an allow rule with features and no
            // os counts as a match.
            if (features && rule.contains("features")) {
                auto match = features_match(kind, rule, *features);
                if (!match) return fail(match.error());
                if (*match) allowed = true;
            } else if (!has_os) {
                allowed = true;
            } else {
                // A JVM allow rule whose os has no name counts as a match; a game rule fails
                // without one.
                auto match = os_matches(kind, rule, kind == Kind::game);
                if (!match) return fail(match.error());
                if (!match->has_value() || **match) allowed = true;
            }
        } else if (*action == "disallow") {
            if (!has_os) {
                allowed = false;
            } else {
                // Disallow rules need an os name in both lists.
                auto match = os_matches(kind, rule, true);
                if (!match) return fail(match.error());
                if (**match) allowed = false;
            }
        }
    }
    return allowed;
}

Result<void> append_value(Kind kind, ArgumentList& list, const Json& element, const Json& value) {
    const bool whole = kind == Kind::jvm;
    if (value.is_string()) {
        push_argument_checked(list, value.get_ref<const std::string&>(), whole);
        return success();
    }
    if (!value.is_array()) return malformed(kind, "value is neither a text nor a list", element);
    // Every piece is checked before any is appended, so a bad list adds nothing.
    for (const Json& piece : value)
        if (!piece.is_string()) return malformed(kind, "value holds a non-text", element);
    for (const Json& piece : value) push_argument_checked(list, piece.get_ref<const std::string&>(), whole);
    return success();
}

Result<void> collect(Kind kind, ArgumentList& list, const Json& value, const FeatureMap* features) {
    for (const Json& element : value) {
        if (element.is_string()) {
            push_argument_checked(list, element.get_ref<const std::string&>(), kind == Kind::jvm);
            continue;
        }
        if (!element.is_object()) return malformed(kind, "neither a text nor an object", element);
        const auto item = element.find("value");
        if (item == element.end()) {
            // A JVM object without a value is skipped; a game object without one fails.
            if (kind == Kind::jvm) continue;
            return malformed(kind, "object without value", element);
        }
        const auto rules = element.find("rules");
        if (rules != element.end()) {
            if (!rules->is_array()) return malformed(kind, "rules is not a list", element);
            // An empty rules list leaves the element out, unlike a missing one.
            if (rules->empty()) continue;
            auto allowed = rules_allow(kind, *rules, features);
            if (!allowed) return fail(allowed.error());
            if (!*allowed) continue;
        }
        KELO_TRY(append_value(kind, list, element, *item));
    }
    return success();
}

}  // namespace

Result<void> collect_jvm_arguments(ArgumentList& list, const Json& value) {
    if (!value.is_array()) {
        push_argument_checked(list, "-cp", true);
        push_argument_checked(list, "${classpath}", true);
        return success();
    }
    return collect(Kind::jvm, list, value, nullptr);
}

Result<void> collect_game_arguments(ArgumentList& list, const Json& value, const FeatureMap& features) {
    if (!value.is_array()) return success();
    return collect(Kind::game, list, value, &features);
}

}  // namespace kelo::launch
