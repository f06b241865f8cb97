/*
 * Reads the game's version manifest from the cache file or over HTTP through one strict parser
 * that both paths share. The describe_json overloads tell the JSON reader which members each
 * record requires, and parse_version_manifest is the only way into that reader. The fetch parses
 * the body before touching the cache, so only text that already reads as a manifest is ever
 * written to the cache path.
 */
#include "install/versions/version_manifest.h"

#include "base/atomic_file.h"
#include "base/utf8.h"
#include "base/whole_file.h"

namespace kelo::install {

void describe_json(JsonRecord<MojangManifestVersion>& record) {
    record.name("MojangManifestVersion")
        .required("id", &MojangManifestVersion::id)
        .required("type", &MojangManifestVersion::type)
        .required("releaseTime", &MojangManifestVersion::releaseTime);
}

void describe_json(JsonRecord<MojangManifest>& record) {
    record.name("MojangManifest").required("versions", &MojangManifest::versions);
}

Result<MojangManifest> parse_version_manifest(std::string_view text) { return read_json<MojangManifest>(text); }

std::optional<MojangManifest> read_cached_manifest(const std::filesystem::path& cache_path) {
    auto bytes = read_whole_file(cache_path, {.size_limit = kManifestCacheLimit});
    // Text that is not UTF-8 is refused before parsing, so a damaged cache yields none just as a
    // missing one does.
    if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
    auto manifest = parse_version_manifest(*bytes);
    if (!manifest) return std::nullopt;
    return std::move(*manifest);
}

std::optional<MojangManifest> fetch_version_manifest(const net::HttpClient& client, const std::string& url,
                                                     const std::filesystem::path& cache_path,
                                                     std::chrono::milliseconds timeout) {
    net::HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    request.body_limit = kVersionManifestBody;
    auto answer = client.send(request);
    if (!answer) return std::nullopt;
    auto manifest = parse_version_manifest(answer->body);
    if (!manifest) return std::nullopt;
    // Replaced whole, so a reader never meets a half-written cache; the body is within the
    // cache's limit.
    (void)write_file_atomically(cache_path, answer->body);
    return std::move(*manifest);
}

}  // namespace kelo::install
