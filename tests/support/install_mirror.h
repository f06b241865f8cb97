// A complete small world of game versions and loaders, generated at start and served from one
// fixture server that plays every host (each under its own path prefix, in place of the
// origin of the build's default base, so every path is the real host's): a manifest with
// every version type, a modern and a legacy version document with client, libraries, natives
// and asset indexes, Fabric and Quilt profiles, a modern Forge installer whose processor is a
// real Java class compiled with javac, a legacy Forge installer, NeoForge's installer and
// maven-metadata.xml, and the Quilt and Forge version lookups.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "net/endpoints.h"
#include "support/fixture_server.h"

namespace kelo::test {

struct MirrorIds {
    static constexpr std::string_view modern = "1.20.1";
    static constexpr std::string_view legacy = "1.12.2";
    static constexpr std::string_view fabric = "0.16.10";
    static constexpr std::string_view quilt = "0.27.0";
    static constexpr std::string_view forge = "47.3.0";               // on 1.20.1
    static constexpr std::string_view forge_legacy = "14.23.5.2847";  // on 1.12.2
    static constexpr std::string_view neoforge = "20.1.99";           // on 1.20.1
};

class InstallMirror {
public:
    // `work` holds the compiled processor classes; it must outlive the mirror.
    explicit InstallMirror(const std::filesystem::path& work);

    FixtureServer& server() { return server_; }
    const net::Endpoints& endpoints() const { return endpoints_; }
    // The endpoint overrides (a JSON object) that point every host at this mirror.
    const std::string& endpoint_overrides() const { return overrides_; }

    // Every file served, by server path (e.g. "/libraries/com/test/...jar").
    const std::map<std::string, std::string>& files() const { return files_; }
    // The content of a file served under `path`.
    const std::string& file(const std::string& path) const { return files_.at(path); }

    // What the processors must write for each loader: the content of its patched client.
    static std::string patched_client(std::string_view client_data);

    // Serves `content` at `path` (replacing an earlier file); the full URL.
    std::string put(const std::string& path, std::string content);

private:
    void build_versions();
    void build_assets();
    void build_fabric_and_quilt();
    void build_processor_jars(const std::filesystem::path& work);
    void build_forge();
    void build_forge_legacy();
    void build_neoforge();

    FixtureServer server_;
    net::Endpoints endpoints_;
    std::string overrides_;
    std::map<std::string, std::string> files_;
    std::string processor_jar_;
    std::string helper_jar_;
};

}  // namespace kelo::test
