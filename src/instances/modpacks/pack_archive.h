// Reading a pack archive: its index documents and its override folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "archive/archive_reader.h"
#include "base/json.h"
#include "base/result.h"
#include "instances/modpacks/override_room.h"

namespace kelo::instances::modpacks {

// No real pack's index comes near this; reading stops here.
inline constexpr std::size_t kIndexLimit = std::size_t{64} << 20;

// The named entry as JSON; absent when it is missing, unreadable, fails its CRC-32, is not
// UTF-8 or is not JSON. An entry of more than kIndexLimit bytes fails with "{name} ocupa más
// de 64 MiB", found without reading past the limit.
Result<std::optional<Json>> read_zip_json(const archive::ArchiveReader& archive, std::string_view name);

// Copies every entry whose name begins with `prefix` (and is longer) below the instance
// folder, in archive order, in one pass; a later entry of the same path replaces an earlier
// one. Names ending in "/" or "\" become folders. The instance record is never replaced.
// Every byte written is taken from `room`, whose refusal ends the copy. A file the launcher
// reads back whole (read_back_limit) larger than its reader takes ends it with
// "{name} ocupa más de {n} MiB".
Result<void> extract_overrides(const archive::ArchiveReader& archive, std::string_view prefix,
                               const std::filesystem::path& instance_dir, OverrideRoom& room);

}  // namespace kelo::instances::modpacks
