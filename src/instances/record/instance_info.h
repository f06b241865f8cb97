// The instance record, stored as instances/<id>/instance.json and as the custom version
// document versions/<id>/<id>.json. Read tolerantly: any other member is skipped, no member
// is required, and a member of another type counts as absent.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"

namespace kelo::instances {

struct InstanceInfo {
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::optional<std::string> inheritsFrom;
    std::optional<std::string> gameVersion;
    std::optional<std::string> type;
    std::optional<std::string> loader;
    std::optional<std::string> loaderVersion;

    // inheritsFrom when present, else gameVersion.
    const std::optional<std::string>& game_version() const { return inheritsFrom ? inheritsFrom : gameVersion; }

    bool operator==(const InstanceInfo&) const = default;
};

// A value that is no object gives the empty record.
InstanceInfo instance_info_from_json(const Json& document);

// <instance folder>/instance.json; none when it is missing or no JSON.
std::optional<InstanceInfo> read_instance_info(const std::filesystem::path& instance_dir);

// The present members, keys in byte order, compact, without a final line feed.
std::string instance_info_text(const InstanceInfo& info);

}  // namespace kelo::instances
