/*
 * Builds modpack archives and runs a fixture server that acts as file host and content service.
 * pack_archive writes the index first, then the entries; mrpack and curseforge_zip only fix the
 * index name. The PackServer constructor registers two handlers that read maps guarded by mutex_.
 * put_resolve and put_versions fill those maps, so answers can be set after routing; an unknown
 * key gets a 404 text reply.
 */
#include "support/modpack_fixtures.h"

#include "base/digest.h"
#include "support/zip_builder.h"

namespace kelo::test {
namespace {

// The value of one query parameter, as sent.
std::string query_value(const std::string& target, const std::string& key) {
    // With no '?' there is no query, so every key reads as empty.
    const auto query = target.find('?');
    if (query == std::string::npos) return {};
    std::string rest = target.substr(query + 1);
    std::size_t at = 0;
    // Splits on '&' and matches the prefix "key=", returning the value without URL decoding; the
    // first match wins. For "?provider=x&project_id=AB", the key "project_id" returns "AB". A key
    // written without '=' is not found.
    while (at <= rest.size()) {
        const auto end = rest.find('&', at);
        const std::string pair = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (pair.starts_with(key + "=")) return pair.substr(key.size() + 1);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return {};
}

}  // namespace

std::string pack_archive(const std::string& index_name, const Json& index, const PackEntries& entries) {
    ZipBuilder zip;
    zip.file(index_name, index.dump(2));
    for (const auto& [name, content] : entries) {
        // Names ending in '/' become directory entries, and their content is ignored.
        if (name.ends_with('/')) zip.directory(name);
        else zip.file(name, content);
    }
    return zip.bytes();
}

std::string mrpack(const Json& index, const PackEntries& entries) {
    return pack_archive("modrinth.index.json", index, entries);
}

std::string curseforge_zip(const Json& manifest, const PackEntries& entries) {
    return pack_archive("manifest.json", manifest, entries);
}

Json modrinth_file(const std::string& path, const std::string& url, const std::string& content) {
    return {{"path", path}, {"downloads", Json::array({url})}, {"hashes", {{"sha1", sha1_hex(content)}}}};
}

PackServer::PackServer() {
    server_.route("/launcher/content/curseforge/file", [this](const RecordedRequest& request) {
        // Joining with '/' matches the key form of put_resolve: project 7 and file 9 give "7/9".
        // If both parameters are missing, the key is "/".
        const std::string key =
            query_value(request.target, "project_id") + "/" + query_value(request.target, "file_id");
        std::lock_guard lock(mutex_);
        const auto found = resolves_.find(key);
        return found != resolves_.end() ? found->second : Reply::text("no such file", 404);
    });
    server_.route("/launcher/content/versions", [this](const RecordedRequest& request) {
        const std::string key =
            query_value(request.target, "provider") + "/" + query_value(request.target, "project_id");
        std::lock_guard lock(mutex_);
        const auto found = versions_.find(key);
        return found != versions_.end() ? Reply::json(found->second.dump()) : Reply::text("no such project", 404);
    });
}

// Only the "api" endpoint is overridden.
std::string PackServer::endpoint_overrides() const { return Json{{"api", server_.base_url()}}.dump(); }

std::string PackServer::put_file(const std::string& name, std::string content) {
    const std::string path = "/files/" + name;
    // Files are served from plain routes, not from the guarded maps.
    server_.route(path, Reply{200, std::move(content)});
    return server_.url(path);
}

void PackServer::put_resolve(std::uint64_t project_id, std::uint64_t file_id, Reply reply) {
    std::lock_guard lock(mutex_);
    // Replaces any earlier reply for the same project and file.
    resolves_[std::to_string(project_id) + "/" + std::to_string(file_id)] = std::move(reply);
}

void PackServer::put_versions(const std::string& provider, const std::string& project_id, Json answer) {
    std::lock_guard lock(mutex_);
    versions_[provider + "/" + project_id] = std::move(answer);
}

}  // namespace kelo::test
