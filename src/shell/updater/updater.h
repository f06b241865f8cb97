// The native updater: asks the endpoint for a newer version, downloads the offered package
// beside the running executable, checks its minisign signature against the build's key on
// the complete file, and only then renames it over the executable.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "net/http_client.h"
#include "shell/app_config.h"
#include "shell/updater/minisign.h"
#include "shell/updater/transfer_limits.h"
#include "shell/updater/update_endpoint.h"
#include "shell/updater/update_package.h"

namespace kelo::shell::updater {

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string pubkey;  // base64 of the minisign public-key file
    SemanticVersion current;
    std::string os = "linux";
    std::string arch;
    std::filesystem::path executable;  // the file an update replaces
    std::string user_agent;
    std::chrono::milliseconds connect_timeout{15'000};
    net::LowSpeedLimit low_speed = update_low_speed;  // slower for its whole window ends a transfer
    std::uint64_t max_package_bytes = updater::max_package_bytes;
    std::chrono::milliseconds check_timeout{30'000};
    std::chrono::milliseconds download_timeout{std::chrono::minutes(30)};
};

// The configuration's "updater" plugin settings, the package version and the machine.
UpdaterSettings updater_settings(const AppConfig& config, const PackageInfo& package,
                                 std::filesystem::path executable);

class Updater {
public:
    // Fails when the configured key is not a minisign public key.
    static Result<Updater> create(UpdaterSettings settings);

    const UpdaterSettings& settings() const { return settings_; }

    // The first endpoint that answers decides; none answers: the last failure. An answer
    // above the update answer's limit (kLauncherUpdate) is a failure.
    Result<std::optional<UpdateOffer>> check() const;
    Result<void> download_and_install(const UpdateOffer& offer, const DownloadEvents& events,
                                      const std::atomic<bool>& cancel) const;

private:
    Updater(UpdaterSettings settings, MinisignPublicKey key, net::HttpClient check_client,
            net::HttpClient download_client);

    UpdaterSettings settings_;
    MinisignPublicKey key_;
    net::HttpClient check_client_;
    net::HttpClient download_client_;
};

}  // namespace kelo::shell::updater
