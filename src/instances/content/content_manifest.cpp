/*
 * Reads, writes and locks an instance's content manifest at .kelo/content.json, and holds small
 * helpers that the content commands share. Loading never fails: an unreadable, non-UTF-8 or
 * malformed file comes back empty and flagged damaged. Saving such a manifest first moves the old
 * file aside as content.json.bad, then writes atomically. lock_content_manifest serialises threads
 * of this process with a static timed mutex and other processes with a file lock, both within one
 * shared deadline.
 */
#include "instances/content/content_manifest.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

#include "base/atomic_file.h"
#include "base/hex.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/os_error.h"
#include "base/safe_path.h"
#include "base/utf8.h"
#include "base/whole_file.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;

// Strict: one object at the top, `entries` (if present, at most once) an object.
std::optional<std::map<std::string, Json>> read_entries(std::string_view text) {
    auto in = json_text_input(text);
    std::map<std::string, Json> entries;
    bool seen_entries = false;
    // Any member other than entries is skipped, so other keys are not kept when this manifest is
    // saved. A second entries member fails the whole read.
    bool ok = in->read_object("struct ContentManifest", [&](JsonInput& member, const std::string& key) {
        if (key != "entries") return member.skip_value();
        if (seen_entries) return member.fail_member("duplicate field `entries`");
        seen_entries = true;
        return member.read_object("a map", [&](JsonInput& value, const std::string& entry_key) {
            Json entry;
            if (!value.read_value(entry)) return false;
            entries[entry_key] = std::move(entry);
            return true;
        });
    });
    if (!ok || !in->finish()) return std::nullopt;
    return entries;
}

}  // namespace

fs::path content_manifest_path(const fs::path& instance_dir) { return instance_dir / ".kelo" / "content.json"; }

ContentManifest load_content_manifest(const fs::path& instance_dir) {
    const fs::path path = content_manifest_path(instance_dir);
    ContentManifest manifest;
    auto text = read_whole_file(path, {.size_limit = kContentManifestLimit});
    // A failed read counts as damaged only if the file exists; a missing manifest is an empty,
    // healthy one.
    if (!text) {
        std::error_code error;
        manifest.damaged = fs::exists(path, error);
        return manifest;
    }
    if (!is_valid_utf8(*text)) {
        manifest.damaged = true;
        return manifest;
    }
    auto entries = read_entries(*text);
    if (!entries) {
        manifest.damaged = true;
        return manifest;
    }
    manifest.entries = std::move(*entries);
    return manifest;
}

std::string content_manifest_text(const ContentManifest& manifest) {
    Json entries = Json::object();
    // Each entry's keys are sorted and the map is ordered, so equal manifests write identical
    // text.
    for (const auto& [key, entry] : manifest.entries) entries[key] = with_sorted_keys(entry);
    Json document = Json::object();
    document["entries"] = std::move(entries);
    return write_json_pretty(document);
}

Result<ContentManifestLock> lock_content_manifest(const fs::path& instance_dir) {
    using Clock = std::chrono::steady_clock;
    static std::timed_mutex manifests;
    // One deadline bounds both waits: time spent waiting for the mutex shortens the wait for the
    // file lock.
    const auto deadline = Clock::now() + kFileLockWait;
    std::unique_lock process(manifests, deadline);
    if (!process) return fail(std::string(kContentManifestBusy));
    const fs::path folder = content_manifest_path(instance_dir).parent_path();
    std::error_code ignored;
    // Made so the lock file has a folder; its error is not checked.
    fs::create_directory(folder, ignored);
    auto file = FileLock::hold_until(folder / "content.lock", deadline);
    if (!file) return fail(std::string(kContentManifestBusy));
    return ContentManifestLock{std::move(process), std::move(*file)};
}

Result<void> save_content_manifest(const fs::path& instance_dir, const ContentManifest& manifest) {
    const fs::path path = content_manifest_path(instance_dir);
    const std::string text = content_manifest_text(manifest);
    // A manifest that would no longer read is not written: the one there stays.
    if (text.size() > kContentManifestLimit) return fail(std::string(kContentManifestTooLarge));
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return fail(os_error_text(error));
    // A damaged manifest's file is renamed to content.json.bad rather than overwritten, which
    // keeps its text. A failed rename stops the save.
    if (manifest.damaged && fs::exists(path, error)) {
        fs::path aside = path;
        aside += ".bad";
        fs::rename(path, aside, error);
        if (error) return fail(os_error_text(error));
    }
    return write_file_atomically(path, text);
}

Result<std::string> content_kind_folder(std::string_view kind) {
    // Maps the four installable kinds to their game folders, for example shader to shaderpacks;
    // any other kind fails.
    if (kind == "mod") return std::string("mods");
    if (kind == "resourcepack") return std::string("resourcepacks");
    if (kind == "shader") return std::string("shaderpacks");
    if (kind == "datapack") return std::string("datapacks");
    return fail("Tipo de contenido no instalable: " + std::string(kind));
}

Result<void> validate_file_name(std::string_view name) {
    // Rejects empty names, leading dots, either slash, any "..", and control characters, so a name
    // stays a single entry inside its folder.
    if (name.empty() || name.starts_with('.') || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos || name.find("..") != std::string_view::npos ||
        has_control_character(name))
        return fail("Nombre de archivo invalido");
    return success();
}

std::string content_entry_key(std::string_view kind, std::string_view file_name) {
    // For example, kind mod and file a.jar give the key mod:a.jar.
    return std::string(kind) + ":" + std::string(file_name);
}

std::optional<std::string> resolve_game_version(const Json& document) {
    if (!document.is_object()) return std::nullopt;
    // inheritsFrom is tried first, so a record with both reports inheritsFrom's value.
    for (const char* key : {"inheritsFrom", "gameVersion"}) {
        auto it = document.find(key);
        if (it != document.end() && it->is_string()) return it->get<std::string>();
    }
    return std::nullopt;
}

namespace {
std::optional<std::string> text_member(const Json& document, const char* key) {
    if (!document.is_object()) return std::nullopt;
    auto it = document.find(key);
    if (it == document.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}
}  // namespace

// A record without a string loader counts as vanilla.
std::string instance_loader(const Json& document) { return text_member(document, "loader").value_or("vanilla"); }

std::string instance_loader_version(const Json& document) {
    return text_member(document, "loaderVersion").value_or("");
}

std::uint64_t unix_time_secs() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before the epoch gives 0 instead of wrapping in the unsigned cast.
    if (since.count() < 0) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

std::string hex_lower(const std::array<std::uint8_t, 20>& digest) { return to_hex(digest); }

}  // namespace kelo::instances
