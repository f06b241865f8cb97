// Every folder and file the launcher keeps in its data folder, named once: code asks the
// layout for a path instead of joining names by hand.
//
//   const DataLayout layout{data_dir};
//   read_profile_store(layout.profiles(), credentials, now, seen);
//   layout.instance(id).options_txt();     // <data>/instances/<id>/options.txt
#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

namespace kelo::core {

// One instance folder, `instances/<id>`; its import marker: core/import_marker.h.
class InstanceLayout {
public:
    explicit InstanceLayout(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path instance_json() const { return root_ / "instance.json"; }
    // The content manifest `.kelo/content.json`.
    std::filesystem::path content_json() const { return root_ / ".kelo" / "content.json"; }
    std::filesystem::path servers_dat() const { return root_ / "servers.dat"; }
    std::filesystem::path options_txt() const { return root_ / "options.txt"; }
    std::filesystem::path mods() const { return root_ / "mods"; }
    std::filesystem::path resourcepacks() const { return root_ / "resourcepacks"; }
    std::filesystem::path shaderpacks() const { return root_ / "shaderpacks"; }
    std::filesystem::path datapacks() const { return root_ / "datapacks"; }
    std::filesystem::path screenshots() const { return root_ / "screenshots"; }

private:
    std::filesystem::path root_;
};

class DataLayout {
public:
    explicit DataLayout(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& root() const { return root_; }

    std::filesystem::path instances() const { return root_ / "instances"; }
    std::filesystem::path versions() const { return root_ / "versions"; }
    std::filesystem::path libraries() const { return root_ / "libraries"; }
    std::filesystem::path assets() const { return root_ / "assets"; }
    std::filesystem::path jre() const { return root_ / "jre"; }
    // The shared object cache of downloaded instance files.
    std::filesystem::path objects() const { return root_ / "kelo_objects"; }
    std::filesystem::path screenshots() const { return root_ / "screenshots"; }
    // What modpack uploads stage beside: each one a temporary file of its own
    // (`instances/.modpack-upload.<tag>.tmp`), swept with the instances' leftovers.
    std::filesystem::path modpack_upload() const { return instances() / ".modpack-upload"; }

    std::filesystem::path launcher_state() const { return root_ / "launcher_state.json"; }
    std::filesystem::path profiles() const { return root_ / "profiles.json"; }
    std::filesystem::path profiles_key() const { return root_ / "profiles.key"; }
    std::filesystem::path profiles_removed() const { return root_ / "profiles.removed.json"; }
    // Held by the process that reads or changes the profile store and its removal record.
    std::filesystem::path profiles_lock() const { return root_ / "profiles.lock"; }
    std::filesystem::path wardrobe() const { return root_ / "wardrobe.json"; }
    // Held by the process that reads or changes the wardrobe.
    std::filesystem::path wardrobe_lock() const { return root_ / "wardrobe.lock"; }
    std::filesystem::path kelo_account() const { return root_ / "kelo_account.json"; }
    std::filesystem::path kelo_token() const { return root_ / "kelo.token"; }
    std::filesystem::path kelo_sign_in_pending() const { return root_ / "kelo_sign_in.pending"; }
    std::filesystem::path playtime() const { return root_ / "playtime.json"; }
    // Held by the process that adds a session to the play-time record.
    std::filesystem::path playtime_lock() const { return root_ / "playtime.lock"; }
    std::filesystem::path version_manifest() const { return root_ / "version_manifest.json"; }
    std::filesystem::path migration_marker() const { return root_ / ".migration_completed"; }

    // `versions/<id>`, its document `<id>.json` and client `<id>.jar`, and `versions/<id>-natives`.
    std::filesystem::path version_dir(std::string_view id) const { return versions() / id; }
    std::filesystem::path version_document(std::string_view id) const;
    std::filesystem::path version_jar(std::string_view id) const;
    std::filesystem::path natives_dir(std::string_view id) const;

    InstanceLayout instance(std::string_view id) const { return InstanceLayout{instances() / id}; }

private:
    std::filesystem::path root_;
};

}  // namespace kelo::core
