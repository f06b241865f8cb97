// Where the launcher looks for Java programs. Every root is a value here, so that a test
// sees only the folders it made and never the machine's own JDKs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "install/java/java_probe.h"
#include "platform/environment.h"

namespace kelo::install {

// The program's file name inside a runtime's bin folder.
inline constexpr std::string_view kJavaProgram = "java";

struct JavaSearch {
    std::filesystem::path data_dir;  // its jre folder holds the downloaded runtimes
    std::optional<std::string> java_home;
    // Folders whose entries are Java installations.
    std::vector<std::filesystem::path> system_folders;
    // Walked by the listing after the system folders.
    std::vector<std::filesystem::path> user_folders;
    SearchPath path;  // for the bare "java"
};

// JAVA_HOME and PATH of the environment (when valid UTF-8), /usr/lib/jvm and /opt, and
// ~/.jdks.
JavaSearch system_java_search(const platform::Environment& environment, std::filesystem::path data_dir);

// Depth-first below `folder`, the last folder found searched first; only files match, by
// exact name. Folders that cannot be listed and links to folders are passed over.
std::optional<std::filesystem::path> find_file_named(const std::filesystem::path& folder, std::string_view name);

// Appends every bin/java at or below `folder`, down to four levels below depth 0.
void find_java_executables(const std::filesystem::path& folder, unsigned depth,
                           std::vector<std::filesystem::path>& found);

}  // namespace kelo::install
