// The marker of an instance folder that a modpack is still being installed into, from the
// reservation of its id to the installation's last step: such an instance is not listed, and
// one a killed run left is removed at the next start (instances/modpacks/modpack_id.h).
// Only the launcher's own marker counts: a regular file at the instance's root (not a link,
// not a folder) holding the line the reservation wrote, its id and a random tag. No command
// writes a file of that name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/data_layout.h"

namespace kelo::core {

inline std::filesystem::path import_marker(const InstanceLayout& instance) {
    return instance.root() / ".kelo-importing";
}

// The line a reservation writes into the marker of instance `id`, with a new random tag.
std::string import_marker_text(std::string_view id);

// True when the open file `fd` is a marker a reservation of `id` wrote.
bool is_import_marker(int fd, std::string_view id);

// True when the instance `id` holds a marker a reservation wrote.
bool has_import_marker(const InstanceLayout& instance, std::string_view id);

// Fails with "The name .kelo-importing is kept for the launcher's own use" when `target` is the
// instance's marker or lies below a folder of that name.
Result<void> refuse_import_marker(const InstanceLayout& instance, const std::filesystem::path& target);

}  // namespace kelo::core
