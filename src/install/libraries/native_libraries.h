// Native libraries of old-style version documents: classifier jars that are downloaded,
// unpacked into the version's natives folder and recorded in its `natives.json`.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"
#include "install/libraries/library_download.h"

namespace kelo::install {

// One unpacked (or found present) file of a native jar.
struct NativeFile {
    std::string hash;  // SHA-1 of the content, lower-case hex
    std::string path;  // absolute

    bool operator==(const NativeFile&) const = default;
};

inline constexpr std::string_view kNativesRecord = "natives.json";

// "natives-" followed by `current_os_name`.
std::string native_classifier();

// "{artifact}-{version}-natives-{os}.jar" with "windows" shortened to "win", then every
// "linux" in the name replaced by "nix". Fails for an unsafe or malformed coordinate.
Result<std::string> native_jar_file_name(std::string_view coordinate);

// The native jars of `entries` that are not yet unpacked (per `natives.json` in the natives
// folder), in entry order; rules are not evaluated.
Result<std::vector<LibraryDownload>> native_library_entries(const Json& entries,
                                                            const std::filesystem::path& natives_dir);

// Unpacks every entry of the jar below the natives folder except folders, names ending in
// ".git" or ".sha1", names starting with "META-INF", links, and names that would leave the
// folder (passed over silently). A file already present is recorded from disk, not replaced.
Result<std::vector<NativeFile>> extract_native_jar(const std::filesystem::path& jar,
                                                   const std::filesystem::path& natives_dir);

// True when `record` is a non-empty array whose every element has a text `path` that exists.
bool natives_recorded(const Json& record);

}  // namespace kelo::install
