/*
 * Collects candidate Java programs from the search roots in a fixed order, keeps only the first
 * candidate that resolves to each real file, probes each one for its version line and sorts the
 * result. found_programs only gathers paths. detect_java_installations does the deduplication,
 * probing and ordering. A candidate that cannot be started or exits with a nonzero code is dropped
 * silently.
 */
#include "install/java/java_installations.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "base/utf8.h"
#include "core/data_layout.h"

namespace kelo::install {
namespace {

std::vector<std::filesystem::path> found_programs(const JavaSearch& search) {
    std::vector<std::filesystem::path> found;
    if (search.java_home) {
        auto program = std::filesystem::path(*search.java_home) / "bin" / kJavaProgram;
        std::error_code error;
        if (std::filesystem::is_regular_file(program, error)) found.push_back(program);
    }
    for (const auto& folder : search.system_folders) find_java_executables(folder, 0, found);
    for (const auto& folder : search.user_folders) find_java_executables(folder, 0, found);
    find_java_executables(core::DataLayout(search.data_dir).jre(), 0, found);
    // The bare name is listed only when a probe through the search path succeeds; it is then
    // probed a second time below for its version line.
    if (probe_java_version(std::string(kJavaProgram), search.path)) found.emplace_back(kJavaProgram);
    return found;
}

std::string resolved_text(const std::filesystem::path& program) {
    std::error_code error;
    auto resolved = std::filesystem::canonical(program, error);
    // When canonical fails, for example for the bare "java" with no such file in the working
    // folder, the path's own text becomes the key, so that entry only deduplicates against itself.
    return error ? program.string() : resolved.string();
}

}  // namespace

std::vector<JavaInstallation> detect_java_installations(const JavaSearch& search) {
    std::vector<JavaInstallation> installations;
    std::set<std::string> seen;
    for (const auto& program : found_programs(search)) {
        // JAVA_HOME's bin/java and a link to it under /usr/lib/jvm resolve to one file, so only
        // the earlier-found one is kept.
        if (!seen.insert(resolved_text(program)).second) continue;
        auto path = utf8_lossy(program.string());
        if (auto version = probe_java_version(path, search.path))
            installations.push_back({std::move(path), std::move(*version)});
    }
    std::sort(installations.begin(), installations.end(), [](const auto& a, const auto& b) {
        // Both keys compare as bytes, not as numbers: a line with version "21" sorts before one
        // with version "8" because '2' < '8'.
        return a.version != b.version ? a.version < b.version : a.path < b.path;
    });
    return installations;
}

}  // namespace kelo::install
