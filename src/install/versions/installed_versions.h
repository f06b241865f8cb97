// What the data folder holds of instances and hand-installed versions, read tolerantly: a
// missing folder, an unreadable file or a member of another type leaves out only itself.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace kelo::install {

// instances/<id>/instance.json when it reads as JSON (any value), else
// versions/<id>/<id>.json; none otherwise.
std::optional<Json> read_installed_version_json(const std::filesystem::path& data_dir, std::string_view id);

// The game version of every instance folder, in listing order, duplicates kept: inheritsFrom
// when it is a text (an empty one gives nothing), else gameVersion.
std::vector<std::string> installed_game_versions(const std::filesystem::path& data_dir);

// The names of the folders directly inside `folder`, in listing order; nothing when it
// cannot be listed.
std::vector<std::string> folder_names(const std::filesystem::path& folder);

}  // namespace kelo::install
