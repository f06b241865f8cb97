// The install and launch context of one launch: folders, the three documents as read (never
// merged), the loader targets, the argument lists, the identity, the current stage and both
// ends of the progress channel.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "install/game_auth.h"
#include "install/stage_progress.h"
#include "runtime/broadcast.h"

namespace kelo::install {

using ProgressSender = runtime::BroadcastSender<StageProgress>;
using ProgressReceiver = runtime::BroadcastReceiver<StageProgress>;

// Room for unread messages on a launch's progress channel.
inline constexpr std::size_t kProgressChannelRoom = 16;

struct LoaderTarget {
    std::string id;
    std::filesystem::path dir;  // root_dir/versions/<id>
    bool enabled = false;
};

// What `resolve_version` works out: the version part of a Launcher.
struct ResolvedVersion {
    std::string mc_version;
    std::string loader_version;
    LoaderTarget forge;
    LoaderTarget neoforge;
    LoaderTarget fabric;
    LoaderTarget quilt;
    bool forge_legacy = false;
    Json version_document;   // null: none held
    Json loader_profile;     // null: none
    Json installer_profile;  // null: none
};

struct Launcher {
    Launcher(std::filesystem::path root, std::filesystem::path java, ResolvedVersion version);

    std::filesystem::path root_dir;
    std::filesystem::path java_path;
    ProgressSender progress_sender;
    ProgressReceiver progress_receiver;

    std::string mc_version;
    std::string loader_version;
    LoaderTarget forge;
    LoaderTarget neoforge;
    LoaderTarget fabric;
    LoaderTarget quilt;
    bool forge_legacy = false;
    Json version_document;
    Json loader_profile;
    Json installer_profile;

    std::vector<std::string> jvm_args;
    std::vector<std::string> game_args;
    GameAuth auth;
    StageProgress stage_progress;
    std::optional<std::filesystem::path> game_dir;
    std::map<std::string, std::string> features;

private:
    Launcher(std::filesystem::path root, std::filesystem::path java, ResolvedVersion version,
             std::pair<ProgressSender, ProgressReceiver> channel);
};

// Replaces the stage (detail empty, `count` as total, current 0) and posts a copy; a send
// that finds no receiver is ignored.
void set_progress_stage(Launcher& launcher, std::string stage, std::uint64_t count);

}  // namespace kelo::install
