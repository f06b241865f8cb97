// Modpack archives and the services a pack installation talks to, for tests: .mrpack and
// CurseForge zips built from an index document and entries, and one fixture server that
// plays the file host and the content service (versions list and CurseForge resolves).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "support/fixture_server.h"

namespace kelo::test {

using PackEntries = std::vector<std::pair<std::string, std::string>>;

// A zip holding the index document under `index_name` first, then the entries.
std::string pack_archive(const std::string& index_name, const Json& index, const PackEntries& entries = {});
std::string mrpack(const Json& index, const PackEntries& entries = {});
std::string curseforge_zip(const Json& manifest, const PackEntries& entries = {});

// One element of a Modrinth index's `files`, with the SHA-1 of `content`.
Json modrinth_file(const std::string& path, const std::string& url, const std::string& content);

class PackServer {
public:
    PackServer();

    FixtureServer& server() { return server_; }
    const std::string& base_url() const { return server_.base_url(); }
    // The endpoint overrides that make this server the content service.
    std::string endpoint_overrides() const;

    // Serves `content` under /files/<name>; the full URL.
    std::string put_file(const std::string& name, std::string content);
    // The answer to the resolve request of (project, file).
    void put_resolve(std::uint64_t project_id, std::uint64_t file_id, Reply reply);
    // The versions answer for a provider's project.
    void put_versions(const std::string& provider, const std::string& project_id, Json answer);

    std::size_t resolve_count() const { return server_.request_count("/launcher/content/curseforge/file"); }

private:
    FixtureServer server_;
    mutable std::mutex mutex_;
    std::map<std::string, Reply> resolves_;  // "project/file"
    std::map<std::string, Json> versions_;   // "provider/project"
};

}  // namespace kelo::test
