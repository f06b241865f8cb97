// The id of a new modpack instance: derived from the archive's file name alone, then made
// free and reserved in the data folder, so that two installations never share a folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/unique_fd.h"
#include "core/data_layout.h"
#include "core/import_marker.h"

namespace kelo::instances::modpacks {

inline constexpr std::size_t kModpackIdLimit = 64;

// The file name's stem, lower-cased, every character but ASCII letters, digits and "_" as one
// "-", dashes trimmed, "--" folded once, cut to its first kModpackIdLimit characters (and any
// dash they end with); "modpack" when nothing is left.
std::string modpack_base_id(std::string_view file_name);

// instances/<id> and versions/<id>, both made here; removed again when the installation
// fails, unless kept. Until it is kept the instance holds its import marker
// (`core::import_marker`), refreshed at every `core::kImportMarkerBeat`, so it is not listed,
// and a run killed meanwhile leaves an instance that the next start removes
// (`remove_unfinished_imports`). The instance folder is made, with its marker's whole line,
// under a staging name (`core::is_staged_instance`) and then renamed into place, so that
// no instance is ever seen without its marker or with a marker not yet written.
class ReservedInstance {
public:
    // The first of base, base-2, base-3, ... for which neither folder exists, each created
    // without parents so that a concurrent installation or creation cannot take it too. A
    // folder that cannot be made for another reason than being there ends the search with
    // the system's text.
    static Result<ReservedInstance> reserve(const std::filesystem::path& data_dir, const std::string& base);

    ReservedInstance(ReservedInstance&& other) noexcept;
    ReservedInstance& operator=(ReservedInstance&&) = delete;
    ~ReservedInstance();

    const std::string& id() const { return id_; }
    std::filesystem::path instance_dir() const { return core::DataLayout(data_dir_).instance(id_).root(); }
    std::filesystem::path version_dir() const { return core::DataLayout(data_dir_).version_dir(id_); }
    // The last step of an installation: the marker goes and the instance stays. Fails with
    // "La instancia {id} se eliminó mientras se instalaba" only when the marker is no
    // longer the one it made. A marker that cannot be removed is emptied (an empty file is no
    // marker); when that fails too, keep fails with the system's text.
    Result<void> keep();

private:
    ReservedInstance(std::filesystem::path data_dir, std::string id)
        : data_dir_(std::move(data_dir)), id_(std::move(id)) {}
    std::filesystem::path marker_path() const;
    std::filesystem::path data_dir_;
    std::string id_;
    UniqueFd marker_;
    core::ImportMarkerBeat beat_;  // stopped before `marker_` closes
    bool kept_ = false;
};

// Removes the instances (and their version folders) whose import marker no live installation
// holds, each while it holds the marker; where the file system takes no lock on the marker,
// those whose marker names a writer that is gone (`core::import_writer_gone`): another
// machine's import on a shared data folder is left while it still refreshes its marker.
// Staged instances that no reservation holds go too (where no lock is had, once they are
// older than `core::kImportMarkerStale`).
void remove_unfinished_imports(const std::filesystem::path& data_dir);

// Removes the temporary files that killed writes left where the launcher writes beside its own
// files: `instances` (modpack uploads) and, in every instance, its root, `.kelo` and the four
// content folders. Elsewhere in an instance the launcher writes them too, in any subpath it
// extracts or downloads to, but there a game's or a mod's file may have the same form, so
// those are left.
void remove_stale_instance_temporary_files(const std::filesystem::path& data_dir);

}  // namespace kelo::instances::modpacks
