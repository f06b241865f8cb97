// The commands install_modpack (a pack of the content catalogue, downloaded first) and
// import_modpack (an archive the player picked, sent in one call); both select the new
// instance. An archive may also come in slices: start_modpack_upload, append_modpack_upload
// (each slice at its offset), then import_modpack_upload; cancel_modpack_upload ends the upload
// or, once it has begun, its import.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "core/app_state.h"
#include "core/dispatcher.h"
#include "instances/modpacks/install_modpack_archive.h"
#include "instances/modpacks/modpack_upload.h"

namespace kelo::instances::modpacks {

// The catalogue's answer for a project's versions, unfiltered.
using CatalogueVersions = std::function<Result<Json>(std::string_view provider, std::string_view project_id)>;

// A catalogue pack's archive is held to the limit of one the player sends.
inline constexpr std::uint64_t kModpackArchiveLimit = kMaxUploadSize;

// Picks the version (`version_id` when one matches, else the first), streams its archive (at
// most `archive_limit`: "El archivo del modpack ocupa más de {size}") into a staging file
// removed when the call ends, and installs it from there; then selects and saves.
Result<std::string> install_modpack(core::AppState& state, const ModpackTarget& target,
                                    const CatalogueVersions& versions, std::string_view provider,
                                    std::string_view project_id, const std::optional<std::string>& version_id,
                                    std::uint64_t archive_limit = kModpackArchiveLimit);

Result<std::string> import_modpack(core::AppState& state, const ModpackTarget& target, std::string_view file_name,
                                   std::string archive);

// As import_modpack, reading the archive from the upload's staging file; a cancel of the pack's
// import ends it with kImportCancelled and leaves nothing.
Result<std::string> import_staged_modpack(core::AppState& state, const ModpackTarget& target, const StagedPack& pack);

// `uploads`: the sliced uploads' registry (null: one on the steady clock).
void add_modpack_commands(core::CommandTable& table, std::shared_ptr<ModpackUploads> uploads = nullptr);

}  // namespace kelo::instances::modpacks
