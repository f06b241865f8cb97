// The game's version manifest: read strictly (no partial reading), fetched with a whole-request
// time-out, and cached byte for byte as version_manifest.json in the data folder.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_record.h"
#include "base/result.h"
#include "net/http_client.h"

namespace kelo::install {

inline constexpr std::string_view kVersionManifestPath = "/mc/game/version_manifest_v2.json";

struct MojangManifestVersion {
    std::string id;
    std::string type;
    std::string releaseTime;  // as written, not read as a date
};

struct MojangManifest {
    std::vector<MojangManifestVersion> versions;
};

void describe_json(JsonRecord<MojangManifestVersion>& record);
void describe_json(JsonRecord<MojangManifest>& record);

// Fails on text that is no JSON, lacks `versions`, repeats a member or has one of the wrong
// type, or has a version without id, type or releaseTime.
Result<MojangManifest> parse_version_manifest(std::string_view text);

// The game's manifest is some hundreds of KiB; a larger cache is not read, and none is
// written.
inline constexpr std::uint64_t kManifestCacheLimit = std::uint64_t{32} << 20;
// The manifest's answer is held to the cache's limit.
inline constexpr net::BodyLimit kVersionManifestBody{kManifestCacheLimit, "The version manifest"};

// The cache's manifest; none when the file is missing, larger than kManifestCacheLimit, not
// UTF-8 or not a manifest.
std::optional<MojangManifest> read_cached_manifest(const std::filesystem::path& cache_path);

// GETs the manifest (the status is not looked at); a body that reads as a manifest replaces
// the cache file whole when it is within kManifestCacheLimit (a failed write is ignored) and is
// the answer. Any failure: none.
std::optional<MojangManifest> fetch_version_manifest(const net::HttpClient& client, const std::string& url,
                                                     const std::filesystem::path& cache_path,
                                                     std::chrono::milliseconds timeout);

}  // namespace kelo::install
