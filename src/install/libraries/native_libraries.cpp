/*
 * Finds the native classifier jars of a `libraries` list for the current system, names their
 * download files, and unpacks a downloaded jar into the natives folder. The natives record maps
 * each coordinate to the files unpacked from it, and it is only read here. A coordinate is skipped
 * when every file listed for it still exists. extract_native_jar returns the file list, with path
 * and SHA-1, that the caller stores in the record.
 */
#include "install/libraries/native_libraries.h"

#include <optional>
#include <system_error>

#include "archive/archive_reader.h"
#include "archive/entry_file.h"
#include "archive/entry_path.h"
#include "base/digest.h"
#include "base/json.h"
#include "base/json_access.h"
#include "base/safe_path.h"
#include "base/temporary_sibling.h"
#include "install/document_file.h"
#include "install/libraries/maven_path.h"
#include "install/os_name.h"

namespace kelo::install {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // matched again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool skipped_name(std::string_view name) {
    return name.ends_with(".git") || name.ends_with(".sha1") || name.starts_with("META-INF");
}

// The entry's place below the natives folder, or nothing for a name that would leave it.
std::optional<std::filesystem::path> output_path(std::string_view name, const std::filesystem::path& natives_dir) {
    auto components = archive::entry_components(name);
    // A name that entry_components rejects, or one with no components, is passed over just like an
    // unsafe one.
    if (!components || components->empty()) return std::nullopt;
    std::filesystem::path out = natives_dir;
    for (const auto& component : *components) {
        if (!is_safe_path_segment(component)) return std::nullopt;
        out /= component;
    }
    return out;
}

}  // namespace

std::string native_classifier() { return "natives-" + std::string(current_os_name()); }

Result<std::string> native_jar_file_name(std::string_view coordinate) {
    // maven_path is called only to validate; it requires at least two ':' so the finds below land
    // inside the coordinate.
    KELO_TRY(maven_path(coordinate));
    const auto first = coordinate.find(':');
    const auto second = coordinate.find(':', first + 1);
    const auto third = coordinate.find(':', second + 1);
    const std::string_view artifact = coordinate.substr(first + 1, second - first - 1);
    const std::string_view version =
        coordinate.substr(second + 1, third == std::string_view::npos ? third : third - second - 1);
    std::string os(current_os_name());
    replace_all(os, "windows", "win");
    std::string name = std::string(artifact) + "-" + std::string(version) + "-natives-" + os + ".jar";
    // Where current_os_name gives "linux", "g:lwjgl-platform:2.9.4" becomes
    // "lwjgl-platform-2.9.4-natives-nix.jar"; the replacement also hits any "linux" inside the
    // artifact or version.
    replace_all(name, "linux", "nix");
    if (!is_safe_path_segment(name)) return fail("Unsafe library name: " + std::string(coordinate));
    return name;
}

bool natives_recorded(const Json& record) {
    if (!record.is_array() || record.empty()) return false;
    for (const Json& file : record) {
        const std::string* path = json_text_member(file, "path");
        // Only existence is checked, not the recorded hash.
        if (!path || !path_exists(*path)) return false;
    }
    return true;
}

Result<std::vector<LibraryDownload>> native_library_entries(const Json& entries,
                                                            const std::filesystem::path& natives_dir) {
    std::vector<LibraryDownload> jobs;
    if (!entries.is_array()) return jobs;
    const std::string classifier = native_classifier();
    // Read once for every library: nothing here writes it.
    const std::filesystem::path record_file = natives_dir / kNativesRecord;
    std::optional<Json> record;
    // A missing, unreadable or non-object record leaves `record` empty, so every native jar is
    // queued.
    if (path_exists(record_file))
        if (auto read = read_document(record_file); read && read->is_object()) record = std::move(*read);
    for (const Json& entry : entries) {
        const std::string* name = json_text_member(entry, "name");
        const Json* downloads = json_member(entry, "downloads");
        const Json* classifiers = downloads ? json_member(*downloads, "classifiers") : nullptr;
        const Json* native = classifiers ? json_member(*classifiers, classifier) : nullptr;
        // Entries with no classifier for this system, or lacking a text sha1 or url, give no job.
        if (!name || !native) continue;
        const std::string* sha1 = json_text_member(*native, "sha1");
        const std::string* url = json_text_member(*native, "url");
        if (!sha1 || !url) continue;
        auto file_name = native_jar_file_name(*name);
        // A bad name fails the whole list, even when the entry is already recorded.
        if (!file_name) return fail(file_name.error());

        if (record) {
            const auto found = record->find(*name);
            if (found != record->end() && natives_recorded(*found)) continue;
        }
        jobs.push_back({*name, *url, *sha1, natives_dir / *file_name});
    }
    return jobs;
}

Result<std::vector<NativeFile>> extract_native_jar(const std::filesystem::path& jar,
                                                   const std::filesystem::path& natives_dir) {
    auto reader = archive::ArchiveReader::open_file(jar);
    if (!reader) return fail(reader.error());
    std::vector<NativeFile> files;
    StaleSiblings stale;
    auto visited =
        reader->visit([&](const archive::EntryInfo& info, archive::EntryStream& stream) -> Result<archive::Visit> {
            const bool folder = info.kind == archive::EntryKind::directory || info.name.ends_with('/');
            const auto out = output_path(info.name, natives_dir);
            if (!out) return archive::Visit::next;
            // Presence is checked before the skip list, so a file already on disk is recorded even
            // under a skipped name, and it is never overwritten.
            if (path_exists(*out)) {
                if (folder) return archive::Visit::next;
                auto hash = sha1_of_file(*out);
                if (!hash) return fail(hash.error());
                files.push_back({std::move(*hash), out->string()});
                return archive::Visit::next;
            }
            if (skipped_name(info.name)) return archive::Visit::next;
            if (folder) {
                KELO_TRY(create_folders(*out));
                return archive::Visit::next;
            }
            // Anything that is neither a folder nor a regular file is passed over.
            if (info.kind != archive::EntryKind::file) return archive::Visit::next;
            // copy_entry_to_file writes the entry and returns its SHA-1; `stale` is shared by
            // every entry of this jar.
            auto hash = copy_entry_to_file(stream, *out, &stale);
            if (!hash) return fail(hash.error());
            files.push_back({std::move(*hash), out->string()});
            return archive::Visit::next;
        });
    if (!visited) return fail(visited.error());
    return files;
}

}  // namespace kelo::install
