/*
 * Builds a maven-layout relative path from a library coordinate. The group's dots become folders,
 * followed by the artifact and version folders. The file name joins the artifact, the version, an
 * optional classifier and the extension. Every segment is checked before the path is returned.
 */
#include "install/libraries/maven_path.h"

#include <vector>

#include "base/safe_path.h"

namespace kelo::install {
namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        // Text without the separator gives one part, and an empty text gives one empty part.
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

std::string_view before_at(std::string_view part) { return part.substr(0, part.find('@')); }

}  // namespace

Result<std::string> maven_path(std::string_view coordinate) {
    const auto parts = split(coordinate, ':');
    if (parts.size() < 3) return fail("Invalid library name: " + std::string(coordinate));
    const auto unsafe = [&] { return fail("Unsafe library name: " + std::string(coordinate)); };

    const std::string_view artifact = parts[1];
    const std::string_view version = before_at(parts[2]);
    const std::string_view classifier = parts.size() > 3 ? before_at(parts[3]) : std::string_view{};
    const auto at = coordinate.find('@');
    // The extension is everything after the first '@' in the whole coordinate, not just the last
    // part, so it is checked for '/' on its own below.
    const std::string_view extension = at == std::string_view::npos ? "jar" : coordinate.substr(at + 1);

    std::string path;
    for (const auto group : split(parts[0], '.')) {
        if (!is_safe_path_segment(group)) return unsafe();
        path.append(group).push_back('/');
    }
    std::string file_name(artifact);
    file_name.append("-").append(version);
    if (parts.size() > 3) file_name.append("-").append(classifier);
    file_name.append(".").append(extension);
    for (const std::string_view segment : {artifact, version, std::string_view(file_name)})
        if (!is_safe_path_segment(segment)) return unsafe();
    if (extension.find('/') != std::string_view::npos) return unsafe();
    path.append(artifact).push_back('/');
    path.append(version).push_back('/');
    // For "org.lwjgl:lwjgl:3.3.1:natives-linux" this gives
    // "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar".
    path += file_name;
    return path;
}

}  // namespace kelo::install
