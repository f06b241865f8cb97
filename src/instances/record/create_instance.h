// Instance creation: a free id (the requested one, else "<id>-2", "<id>-3", ...), the record
// in both places, the mods folder with the starting files, servers.dat and options.txt, and
// the new instance selected in the settings.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/app_state.h"
#include "core/command_args.h"
#include "core/dispatcher.h"

namespace kelo::instances {

struct CreateInstanceRequest {
    std::string id;
    std::string baseVersion;
    std::optional<std::string> loader;         // none: "fabric"; "vanilla": no loader
    std::optional<std::string> loaderVersion;  // none, empty or "latest": looked up
    std::optional<core::FileList> files;       // for the mods folder
};

// pick_loader_version for a loader name and game version.
using LoaderLookup = std::function<Result<std::string>(std::string_view loader, std::string_view mc_version)>;

struct CreatedInstance {
    std::string id;
    // "<name>: <error>" for each starting file that could not be written; the others are.
    std::vector<std::string> unwritten_files;
};

// Everything but the selection. The id is reserved by creating versions/<id> alone (never
// with its parents), so two creations cannot take the same one. Nothing made before a failure
// is undone, except when instance.json cannot be written: then both folders of the id go, so
// a retry takes the same id.
Result<CreatedInstance> create_instance_folders(const std::filesystem::path& data_dir,
                                                const CreateInstanceRequest& request, const LoaderLookup& lookup);

// The folders, then selectedVersionId saved under the settings lock; the answer is the chosen
// id. Starting files that could not be written fail it after the save, with one text that
// names the instance and each of those files.
Result<std::string> create_instance(core::AppState& state, const std::filesystem::path& data_dir,
                                    const CreateInstanceRequest& request, const LoaderLookup& lookup);

// create_instance, spawned, with its loader lookups through the loader services.
void add_create_instance_command(core::CommandTable& table);

}  // namespace kelo::instances
