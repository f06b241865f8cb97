/*
 * Turns a modpack archive into a new instance. The archive's format is found by which index entry
 * it holds, and that parsed index drives the version, override and file steps. Every check that
 * can refuse a pack runs before an instance id is reserved. Once reserved, any early return drops
 * the ReservedInstance unkept, and its destructor removes the instance and version folders. Only
 * the last step keeps it.
 */
#include "instances/modpacks/install_modpack_archive.h"

#include <optional>

#include "archive/archive_reader.h"
#include "core/identifier.h"
#include "instances/game_files/options_txt.h"
#include "instances/game_files/servers_dat.h"
#include "instances/modpacks/curseforge_pack.h"
#include "instances/modpacks/custom_version.h"
#include "instances/modpacks/modpack_id.h"
#include "instances/modpacks/modrinth_pack.h"
#include "instances/modpacks/override_room.h"
#include "instances/modpacks/pack_archive.h"
#include "instances/modpacks/verified_download.h"

namespace kelo::instances::modpacks {
namespace {

// Returned when no known format's index entry is in the archive.
constexpr std::string_view kNotAPack = "El archivo no es un modpack válido de Modrinth (.mrpack) o CurseForge (.zip)";

// The format together with its parsed index, so the index is read once and then passed to each of
// the format's steps.
struct Detected {
    const PackFormat* format;
    Json index;
};

// Formats are tried in pack_formats order, and the first index entry present wins. A failure while
// reading an index ends the search instead of moving on to the next format; an empty optional
// means no format matched.
Result<std::optional<Detected>> detect_format(const archive::ArchiveReader& archive) {
    for (const PackFormat* format : pack_formats()) {
        auto index = read_zip_json(archive, format->index_entry);
        if (!index) return fail(index.error());
        if (*index) return std::optional(Detected{format, std::move(**index)});
    }
    return std::optional<Detected>();
}

// Launches build folders from these texts: one that could leave its folder is refused here,
// before anything is written.
Result<void> check_version(const PackVersion& version) {
    KELO_TRY(core::validate_identifier(version.game_version));
    if (!version.loader_version.empty()) KELO_TRY(core::validate_identifier(version.loader_version));
    return success();
}

// Once, after the pack's files, so that a server list or options file from the pack passes
// through them too.
Result<void> apply_launcher_files(const std::filesystem::path& instance_dir) {
    KELO_TRY(write_servers_dat(instance_dir));
    return write_options_txt(instance_dir);
}

}  // namespace

// Built once on first use. Its order decides which format detect_format picks for an archive that
// holds both index entries.
const std::vector<const PackFormat*>& pack_formats() {
    static const std::vector<const PackFormat*> formats{&modrinth_format(), &curseforge_format()};
    return formats;
}

namespace {

// The id comes from the file name alone, before the archive is opened.
Result<std::string> install_opened(const ModpackTarget& target, const std::string& base_id,
                                   const Result<archive::ArchiveReader>& archive, ImportCancel* cancel) {
    // A failure to open the archive keeps its reader's text behind a "ZIP inválido: " prefix.
    if (!archive) return fail("ZIP inválido: " + archive.error());
    auto found = detect_format(*archive);
    if (!found) return fail(found.error());
    if (!*found) return fail(std::string(kNotAPack));
    const Detected& detected = **found;
    auto version = detected.format->read_version(detected.index);
    if (!version) return fail(version.error());
    // The version texts, the formats' override prefixes and the room for overrides are all checked
    // before the reservation, so a refused pack has written nothing yet.
    KELO_TRY(check_version(*version));
    const auto prefixes = detected.format->override_prefixes(detected.index);
    auto room = OverrideRoom::measure(target.data_dir);
    if (!room) return fail(room.error());
    KELO_TRY(room->check_recorded(*archive, prefixes));

    // From here, returning early drops `reserved` unkept, which removes both folders it made.
    KELO_TRY(check_cancel(cancel));
    auto reserved = ReservedInstance::reserve(target.data_dir, base_id);
    if (!reserved) return fail(reserved.error());
    const std::string& id = reserved->id();
    auto instance_dir = write_custom_version(target.data_dir, id, *version);
    if (!instance_dir) return fail(instance_dir.error());
    // The cancel is checked before each prefix is extracted, so a long extraction stops between
    // prefixes.
    for (const auto& prefix : prefixes) {
        KELO_TRY(check_cancel(cancel));
        KELO_TRY(extract_overrides(*archive, prefix, *instance_dir, *room));
    }
    // The download client is created only after the overrides are in place; a failure here still
    // unwinds the reservation.
    auto downloads = net::HttpClient::create(pack_download_settings());
    if (!downloads) return fail(downloads.error());
    PackWrites writes;
    KELO_TRY(
        detected.format->fetch_files(detected.index, {*instance_dir, *downloads, target.endpoints, cancel, &writes}));
    KELO_TRY(check_cancel(cancel));
    KELO_TRY(apply_launcher_files(*instance_dir));
    // Under the cancel's lock: a cancel either comes first, or after the instance is kept.
    const auto keep = [&] { return reserved->keep(); };
    // Without a cancel (install_modpack_archive passes null), keep runs directly.
    KELO_TRY(cancel ? cancel->keep(keep) : keep());
    return id;
}

}  // namespace

Result<std::string> install_modpack_archive(const ModpackTarget& target, std::string_view file_name,
                                            std::string archive) {
    // For example, "My Pack.mrpack" gives the stem "My Pack", which lower-cases to "my-pack"
    // because the space becomes '-'. A taken id is then numbered by the reservation.
    const std::string base_id = modpack_base_id(file_name);
    // The buffer is moved into the reader, which opens it from memory; this path takes no cancel.
    return install_opened(target, base_id, archive::ArchiveReader::open_memory(std::move(archive)), nullptr);
}

Result<std::string> install_modpack_file(const ModpackTarget& target, std::string_view file_name,
                                         const std::filesystem::path& archive, ImportCancel* cancel) {
    const std::string base_id = modpack_base_id(file_name);
    // Texts name the player's file, not the copy read.
    return install_opened(target, base_id, archive::ArchiveReader::open_file(archive, std::string(file_name)),
                          cancel);
}

}  // namespace kelo::instances::modpacks
