/*
 * Turns a window's capability list into a permission table and then answers whether a given
 * command key may run. Resolver walks qualified names against the catalogue, expanding "default"
 * sets recursively and recording grants, denials and scope entries. check_command and
 * opener_url_allowed only read the finished table. glob_match is the one pattern matcher, used for
 * both window labels and opener URLs.
 */
#include "shell/permissions.h"

namespace kelo::shell {

// Only '*' is special, matching any run of characters including none. Example: "a*c" against
// "abc": 'a' matches, then '*' records star=1 and mark=1. Next, 'b' fails against 'c', so the star
// absorbs it and t moves to 2. Finally 'c' matches and the pattern is used up, giving true.
bool glob_match(std::string_view pattern, std::string_view text) {
    // Iterative matching with backtracking to the last star.
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // Backtracks by letting the last star swallow one more character of text, then retries
            // the pattern from just after that star.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars match the empty rest, so "http*" matches "http".
    return p == pattern.size();
}

namespace {

std::string plugin_name(std::string_view group) {
    // "core:window" becomes "window"; other names such as "opener" stay unchanged.
    if (group.substr(0, 5) == "core:") group.remove_prefix(5);
    return std::string(group);
}

}  // namespace

std::string command_key(std::string_view group, std::string_view command) {
    return "plugin:" + plugin_name(group) + "|" + std::string(command);
}

namespace {

struct Resolver {
    const PermissionCatalogue& catalogue;
    PermissionTable table;
    std::string window;
    std::set<std::string> visiting;

    // Splits at the last colon, so "core:window:allow-minimize" names group "core:window" and
    // permission "allow-minimize"; a name with no colon fails.
    Result<void> add(const std::string& qualified) {
        const auto colon = qualified.rfind(':');
        if (colon == std::string::npos) return fail("unknown permission: " + qualified);
        return add(qualified.substr(0, colon), qualified.substr(colon + 1));
    }

    Result<void> add(const std::string& group_name, const std::string& name) {
        const PermissionGroup* group = catalogue.group(group_name);
        if (!group) return fail("unknown permission group: " + group_name);
        const std::string qualified = group_name + ":" + name;
        // Each qualified name is processed once, which stops cycles between default sets and makes
        // a repeated entry in a capability harmless.
        if (!visiting.insert(qualified).second) return success();
        if (name == "default") {
            for (const auto& entry : group->default_set) {
                // A default entry that contains a colon is already qualified, as in the "core"
                // group; otherwise it is local to this group.
                if (entry.find(':') != std::string::npos) KELO_TRY(add(entry));
                else KELO_TRY(add(group_name, entry));
            }
            return success();
        }
        for (const auto& permission : group->permissions) {
            if (permission.identifier != name) continue;
            for (const auto& command : permission.allow)
                table.grants[command_key(group_name, command)].push_back({ExecutionContext::local, window});
            for (const auto& command : permission.deny) table.denied.insert(command_key(group_name, command));
            if (!permission.scope_allow.empty()) {
                // Scope entries are keyed by the short plugin name, so the opener group's entries
                // land under "opener".
                auto& scope = table.scope_allow[plugin_name(group_name)];
                scope.insert(scope.end(), permission.scope_allow.begin(), permission.scope_allow.end());
            }
            return success();
        }
        return fail("unknown permission: " + qualified);
    }
};

}  // namespace

Result<PermissionTable> resolve_permissions(const PermissionCatalogue& catalogue,
                                            const std::vector<std::string>& capability,
                                            std::string_view window_label) {
    Resolver resolver{catalogue, {}, std::string(window_label), {}};
    for (const auto& permission : capability) KELO_TRY(resolver.add(permission));
    return std::move(resolver.table);
}

Result<void> check_command(const PermissionTable& table, std::string_view key, std::string_view window_label,
                           ExecutionContext context) {
    const std::string name(key);
    const auto refused = [&] { return fail(name + " not allowed"); };
    // A denial wins over any grant for the same key.
    if (table.denied.count(name)) return refused();
    const auto it = table.grants.find(name);
    if (it == table.grants.end()) return refused();
    for (const auto& grant : it->second)
        if (grant.context == context && glob_match(grant.window, window_label)) return success();
    return refused();
}

bool opener_url_allowed(const PermissionTable& table, std::string_view url) {
    const auto it = table.scope_allow.find("opener");
    if (it == table.scope_allow.end()) return false;
    for (const auto& entry : it->second) {
        // Entries without a string "url" are skipped instead of failing the check; if the table
        // has no opener scope at all, no URL is allowed.
        if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string()) continue;
        if (glob_match(entry["url"].get<std::string>(), url)) return true;
    }
    return false;
}

}  // namespace kelo::shell
