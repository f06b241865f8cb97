// Every permission the shell and its plugins offer, grouped as the capability names them
// ("core:window:allow-minimize", "opener:default").
#pragma once

#include <string>
#include <vector>

#include "base/json.h"

namespace kelo::shell {

struct Permission {
    std::string identifier;          // within its group: "allow-minimize"
    std::vector<std::string> allow;  // command names
    std::vector<std::string> deny;
    std::vector<Json> scope_allow;  // e.g. {"url": "https://*"}
};

struct PermissionGroup {
    std::string name;  // "core:window", "opener"
    std::vector<Permission> permissions;
    std::vector<std::string> default_set;  // local ("allow-x") or qualified ("core:path:default")
};

struct PermissionCatalogue {
    std::vector<PermissionGroup> groups;
    const PermissionGroup* group(const std::string& name) const;
};

PermissionCatalogue permission_catalogue();

// The capability of the window `main`: the permissions it is given.
std::vector<std::string> main_window_capability();

}  // namespace kelo::shell
