/*
 * Writes the JSON record of a new modpack instance twice with the same text, once as the version
 * document and once as the instance's record.
 */
#include "instances/modpacks/custom_version.h"

#include <system_error>

#include "base/json.h"
#include "base/os_error.h"
#include "core/data_layout.h"
#include "core/instance_record_file.h"
#include "instances/modpacks/file_sink.h"

namespace kelo::instances::modpacks {
namespace {

namespace fs = std::filesystem;

Result<void> write_whole(const fs::path& path, std::string_view text) {
    auto file = FileSink::create(path);
    if (!file) return fail(file.error());
    KELO_TRY(file->write(text));
    return file->close();
}

}  // namespace

std::string custom_version_text(const std::string& id, const PackVersion& version) {
    Json record = Json::object();  // members kept in insertion order: byte order of the keys
    record["gameVersion"] = version.game_version;
    record["id"] = id;
    record["inheritsFrom"] = version.game_version;
    record["loader"] = version.loader;
    record["loaderVersion"] = version.loader_version;
    // A pack with no name takes the instance id as its name.
    record["name"] = version.name.value_or(id);
    record["type"] = "custom";
    return record.dump(2);
}

// The size is checked before anything is created, so an oversized record leaves no folders behind.
// The version document is written first, so if writing instance.json fails, the version document
// is already on disk.
Result<fs::path> write_custom_version(const fs::path& data_dir, const std::string& id, const PackVersion& version) {
    const std::string text = custom_version_text(id, version);
    if (text.size() > core::kInstanceRecordLimit) return fail(std::string(core::kInstanceRecordTooLarge));
    const core::DataLayout layout(data_dir);
    const fs::path version_dir = layout.version_dir(id);
    const core::InstanceLayout instance = layout.instance(id);
    const fs::path& instance_dir = instance.root();
    std::error_code error;
    // Both folders are created with their parents. The first failure stops the loop, so the
    // instance folder may not exist.
    for (const auto& folder : {version_dir, instance_dir}) {
        fs::create_directories(folder, error);
        if (error) return fail(os_error_text(error));
    }
    KELO_TRY(write_whole(layout.version_document(id), text));
    KELO_TRY(write_whole(instance.instance_json(), text));
    return instance_dir;
}

}  // namespace kelo::instances::modpacks
