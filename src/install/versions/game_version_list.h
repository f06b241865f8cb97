// The list of game versions the interface offers: the manifest's versions, the instances and
// the hand-installed version folders, each marked when present in the data folder; versions
// not present are filtered by the version-type switches of the settings.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "base/result.h"
#include "install/versions/version_manifest.h"
#include "net/http_client.h"

namespace kelo::install {

struct GameVersionEntry {
    std::string id;
    std::string type;  // the manifest's, "instance" or "local"
    bool isLocal = false;
    std::optional<std::string> releaseTime;
    std::optional<std::string> name;

    bool operator==(const GameVersionEntry&) const = default;
};

void describe_json(JsonRecord<GameVersionEntry>& record);

// releaseFilter, snapshotFilter and legacyFilter of the settings.
struct VersionFilters {
    bool release = true;
    bool snapshot = false;
    bool legacy = false;
};

std::vector<GameVersionEntry> manifest_entries(const MojangManifest& manifest);

// The instance folders (named by their document's name text), then the version folders that
// are no instance, no loader folder, no base of an instance and hold their document.
std::vector<GameVersionEntry> local_version_entries(const std::filesystem::path& data_dir,
                                                    const std::vector<std::string>& bases);

// Matches local entries to manifest entries of the same id, unmarks the bases, filters, and
// orders: local-only entries, present manifest versions, the others.
std::vector<GameVersionEntry> arrange_version_list(std::vector<GameVersionEntry> manifest,
                                                   const std::vector<GameVersionEntry>& local,
                                                   const std::vector<std::string>& bases,
                                                   const VersionFilters& filters);

struct VersionListSources {
    std::filesystem::path data_dir;
    std::optional<net::HttpClient> client;  // the shared client; none: no manifest
    std::string manifest_url;
    // Runs the background refresh; nobody waits for it.
    std::function<void(std::function<void()>)> spawn;
    std::chrono::milliseconds direct_timeout{4000};
    std::chrono::milliseconds refresh_timeout{5000};
};

// A readable cache answers at once and a refresh replaces it behind; without one the manifest
// is fetched directly, and no manifest at all is no failure. `filters` reads the settings
// (its failure, a poisoned lock, is the only failure) after all file and network work.
Result<std::vector<GameVersionEntry>> get_versions(const VersionListSources& sources,
                                                   const std::function<Result<VersionFilters>()>& filters);

}  // namespace kelo::install
