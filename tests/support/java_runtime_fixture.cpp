/*
 * Builds fake Java runtime archives in tar.gz and zip form and routes them behind the Adoptium
 * binary path. Both archives put a release file and an executable bin/java script under one top
 * folder named from the version. route_adoptium_runtime answers the API path with a redirect to
 * /files/jre-<major>, so a client must follow redirects to reach the archive.
 */
#include "support/java_runtime_fixture.h"

#include "support/fake_java.h"
#include "support/tar_builder.h"
#include "support/zip_builder.h"

namespace kelo::test {
namespace {

// The folder ends in '/', so callers append entry names directly: "17.0.9" gives
// "jdk-17.0.9+9-jre/".
std::string top_folder(std::string_view version) { return "jdk-" + std::string(version) + "+9-jre/"; }

std::string java_script(std::string_view version) { return fake_java_script({java_version_output(version), "", 0}); }

}  // namespace

std::string java_runtime_tar_gz(std::string_view version) {
    const auto top = top_folder(version);
    // Only the tar gets an entry for the top folder itself; mode 0755 keeps bin/java executable
    // after extraction.
    return TarGzBuilder()
        .directory(top)
        .file(top + "release", "JAVA_VERSION=\"" + std::string(version) + "\"\n")
        .file(top + "bin/java", java_script(version), 0755)
        .bytes();
}

std::string java_runtime_zip(std::string_view version) {
    const auto top = top_folder(version);
    return ZipBuilder()
        .file(top + "release", "JAVA_VERSION=\"" + std::string(version) + "\"\n")
        .file(top + "bin/java", java_script(version), ZipMethod::deflate, 0755)
        .bytes();
}

std::string adoptium_runtime_path(std::uint32_t major) {
    return "/v3/binary/latest/" + std::to_string(major) + "/ga/linux/x64/jre/hotspot/normal/eclipse";
}

void route_adoptium_runtime(FixtureServer& server, std::uint32_t major, std::string archive) {
    const auto file = "/files/jre-" + std::to_string(major);
    server.route(adoptium_runtime_path(major), Reply::redirect(file));
    server.route(file, Reply{200, std::move(archive)});
}

}  // namespace kelo::test
