// The permission table that gates the interface's calls of the shell's own commands
// ("plugin:window|minimize"), resolved from the catalogue and the window's capability.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "shell/permission_catalogue.h"

namespace kelo::shell {

enum class ExecutionContext { local, remote };

struct PermissionGrant {
    ExecutionContext context = ExecutionContext::local;
    std::string window = "main";  // a pattern; "*" matches any run of characters
};

struct PermissionTable {
    std::map<std::string, std::vector<PermissionGrant>> grants;  // command key -> grants
    std::set<std::string> denied;
    std::map<std::string, std::vector<Json>> scope_allow;  // plugin name -> scope entries
};

struct PermissionData {
    PermissionCatalogue catalogue;
    PermissionTable table;
};

bool glob_match(std::string_view pattern, std::string_view text);

// "plugin:" + the plugin's short name ("window" for "core:window") + "|" + the command.
std::string command_key(std::string_view group, std::string_view command);

Result<PermissionTable> resolve_permissions(const PermissionCatalogue& catalogue,
                                            const std::vector<std::string>& capability,
                                            std::string_view window_label);

// Succeeds when a grant of `key` matches; otherwise fails with the refusal text.
Result<void> check_command(const PermissionTable& table, std::string_view key, std::string_view window_label,
                           ExecutionContext context);

// The opener's scope: the address must match one of its "url" patterns.
bool opener_url_allowed(const PermissionTable& table, std::string_view url);

}  // namespace kelo::shell
