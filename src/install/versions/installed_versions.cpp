/*
 * Reads what the data folder holds without ever failing: each reader turns a missing, oversized,
 * non-UTF-8 or unparsable file into no value. read_installed_version_json prefers an instance's
 * record over the version document. installed_game_versions walks the instance folders through it
 * to collect the game versions they build on.
 */
#include "install/versions/installed_versions.h"

#include <system_error>

#include "base/json_reader.h"
#include "base/utf8.h"
#include "base/whole_file.h"
#include "core/data_layout.h"
#include "core/instance_record_file.h"
#include "install/document_file.h"

namespace kelo::install {
namespace {

std::optional<Json> read_json_file(const std::filesystem::path& path, std::uint64_t size_limit) {
    auto bytes = read_whole_file(path, {.size_limit = size_limit});
    // The bytes are checked as UTF-8 before parsing, so an invalid file is treated like a missing
    // one.
    if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
    auto document = parse_json(*bytes);
    if (!document) return std::nullopt;
    return std::move(*document);
}

}  // namespace

std::optional<Json> read_installed_version_json(const std::filesystem::path& data_dir, std::string_view id) {
    const core::DataLayout layout{data_dir};
    // Any JSON value in the instance record wins, even one that is not an object, so callers check
    // the shape themselves.
    if (auto instance = read_json_file(layout.instance(id).instance_json(), core::kInstanceRecordLimit))
        return instance;
    return read_json_file(layout.version_document(id), kDocumentLimit);
}

std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    // Incrementing with an error code ends the loop at the first listing error, keeping the names
    // found so far instead of throwing.
    for (; !error && it != end; it.increment(error)) {
        std::error_code kind_error;
        // An entry whose kind cannot be read is skipped.
        if (it->is_directory(kind_error)) names.push_back(it->path().filename().string());
    }
    return names;
}

std::vector<std::string> installed_game_versions(const std::filesystem::path& data_dir) {
    std::vector<std::string> versions;
    for (const auto& name : folder_names(core::DataLayout(data_dir).instances())) {
        auto document = read_installed_version_json(data_dir, name);
        if (!document || !document->is_object()) continue;
        const Json* game = nullptr;
        if (auto inherits = document->find("inheritsFrom"); inherits != document->end() && inherits->is_string()) {
            game = &*inherits;
        } else if (auto version = document->find("gameVersion"); version != document->end() && version->is_string()) {
            game = &*version;
        }
        // get_ref tests the text for emptiness without copying it first.
        if (game && !game->get_ref<const std::string&>().empty()) versions.push_back(game->get<std::string>());
    }
    return versions;
}

}  // namespace kelo::install
