// The content manifest of an instance, `.kelo/content.json`: what the content commands
// installed, keyed "<kind>:<file name>". Also the small rules every content command shares:
// the kinds and their folders, the file-name check and the instance's game version.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_lock.h"
#include "base/json.h"
#include "base/result.h"

namespace kelo::instances {

struct ContentManifest {
    // Values are kept as they were read; the commands themselves store ContentEntry objects.
    std::map<std::string, Json> entries;
    // The file existed but did not read as a manifest: the next save keeps it aside first.
    bool damaged = false;
};

std::filesystem::path content_manifest_path(const std::filesystem::path& instance_dir);

// An entry takes a few hundred bytes, so a thousand mods come to well under 1 MiB; a larger
// manifest is not read, and counts as one that does not read.
inline constexpr std::uint64_t kContentManifestLimit = std::uint64_t{16} << 20;

// A missing or unreadable manifest reads as empty; one that exists but does not read is
// flagged `damaged`.
ContentManifest load_content_manifest(const std::filesystem::path& instance_dir);

// The manifest's text: pretty JSON, {"entries": {...}} with every object's keys sorted.
std::string content_manifest_text(const ContentManifest& manifest);

// Held from a manifest's load to its save, so changes made to one instance at once all stay:
// one lock for every manifest of the process, and the file lock `.kelo/content.lock` of the
// instance (made with its folder), which another launcher on the same data folder respects.
// A change holds them only for a read and a write; they are had within kFileLockWait or the
// change fails with kContentManifestBusy.
struct ContentManifestLock {
    std::unique_lock<std::timed_mutex> process;
    FileLock file;
};
inline constexpr std::string_view kContentManifestBusy =
    "Otro Kelo Launcher que usa esta misma carpeta de datos está cambiando el contenido de esta instancia; "
    "inténtalo de nuevo en unos segundos";
[[nodiscard]] Result<ContentManifestLock> lock_content_manifest(const std::filesystem::path& instance_dir);

inline constexpr std::string_view kContentManifestTooLarge = "content.json ocuparía más de 16 MiB";

// Creates `.kelo`, then writes through a temporary sibling of its own and a rename. A damaged manifest is
// first moved to `content.json.bad` so that a bad read never silently forgets its entries. A
// manifest whose text would pass kContentManifestLimit is not written (kContentManifestTooLarge).
Result<void> save_content_manifest(const std::filesystem::path& instance_dir, const ContentManifest& manifest);

// "mods", "resourcepacks", "shaderpacks", "datapacks"; else "Tipo de contenido no instalable: {}".
Result<std::string> content_kind_folder(std::string_view kind);

// Refuses, with "Nombre de archivo invalido", a name that is empty, begins with ".", or holds
// "/", "\", ".." or a control character.
Result<void> validate_file_name(std::string_view name);

// "{kind}:{file name}".
std::string content_entry_key(std::string_view kind, std::string_view file_name);

// `inheritsFrom` when it is a text, else `gameVersion` when it is a text, else nothing.
std::optional<std::string> resolve_game_version(const Json& instance_document);
// `loader` when it is a text, else "vanilla".
std::string instance_loader(const Json& instance_document);
// `loaderVersion` when it is a text, else empty.
std::string instance_loader_version(const Json& instance_document);

// Whole seconds since 1970; 0 for a clock set earlier.
std::uint64_t unix_time_secs();
std::string hex_lower(const std::array<std::uint8_t, 20>& digest);

}  // namespace kelo::instances
