// The install and launch context of one launch: created by the pipeline, completed by
// version resolution, changed by the install steps, read last by the command-line builder.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "install/game_auth.h"
#include "install/progress_stage.h"
#include "runtime/broadcast.h"

namespace kelo::install {

// One mod loader's version folder; `enabled` for the launch's own loader only.
struct LoaderTarget {
    std::string id;
    std::filesystem::path dir;
    bool enabled = false;
};

inline constexpr std::size_t kProgressChannelCapacity = 16;

struct Launcher {
    Launcher(std::filesystem::path root_dir, std::filesystem::path java_path);

    // Set at creation; never changed.
    std::filesystem::path root_dir;
    std::filesystem::path java_path;
    runtime::BroadcastSender<StageProgress> progress_sender;
    // Never read: the progress relay subscribes through it.
    runtime::BroadcastReceiver<StageProgress> progress_receiver;

    // Set by version resolution.
    std::string mc_version;
    std::string loader_version;
    LoaderTarget forge;
    LoaderTarget neoforge;
    LoaderTarget fabric;
    LoaderTarget quilt;
    bool forge_legacy = false;
    Json version_document;   // null until read or downloaded
    Json loader_profile;     // null when there is none
    Json installer_profile;  // null when there is none

    std::vector<std::string> jvm_args;
    std::vector<std::string> game_args;
    GameAuth auth = offline_auth("Player");
    StageProgress stage_progress;
    std::optional<std::filesystem::path> game_dir;
    std::map<std::string, std::string> features;

    // The enabled loader target, if any.
    const LoaderTarget* enabled_loader() const;
};

// The four loader targets of a version and loader version; only a loader name of exactly
// "forge", "neoforge", "fabric" or "quilt" enables its target.
void set_loader_targets(Launcher& launcher, std::string_view loader);

}  // namespace kelo::install
