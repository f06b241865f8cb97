/*
 * Keeps, for each copy of the profile store kept aside, the hex SHA-256 digests of the profile ids
 * removed since that copy was set aside, so that a later merge of the copy leaves those profiles
 * out. Records are keyed by the copy's file name alone, so a copy matches whatever folder its path
 * names. The file is read into a RemovedProfiles, changed with add and keep_only, checked with
 * removed_from, and then either written back whole or deleted.
 */
#include "accounts/profiles/removed_profiles.h"

#include <algorithm>
#include <system_error>

#include "base/atomic_file.h"
#include "base/digest.h"
#include "base/json.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/os_error.h"
#include "base/whole_file.h"
#include "core/data_layout.h"

namespace kelo::accounts {
namespace {

// Far above what any number of removals writes.
constexpr std::uint64_t kRemovedLimit = 16 << 20;

// Only the file name goes into the failure text, never the full path.
std::string unreadable_text(const std::filesystem::path& path) {
    return "no se puede leer " + path.filename().string();
}

}  // namespace

// The id is hashed before the lookup because only digests are stored, so passing a digest here
// would not match.
bool RemovedProfiles::removed_from(const std::filesystem::path& copy, std::string_view id) const {
    const auto found = by_copy.find(copy.filename().string());
    return found != by_copy.end() && found->second.contains(sha256_hex(id));
}

// Every id is recorded against every copy: two copies and three ids make six inserts. The sets
// drop any repeats.
void RemovedProfiles::add(const std::vector<std::filesystem::path>& copies, const std::vector<std::string>& ids) {
    for (const auto& copy : copies)
        for (const auto& id : ids) by_copy[copy.filename().string()].insert(sha256_hex(id));
}

// A record stays only if some path in `copies` has that file name. An empty `copies` clears every
// record, and the next write then removes the file.
void RemovedProfiles::keep_only(const std::vector<std::filesystem::path>& copies) {
    std::erase_if(by_copy, [&](const auto& entry) {
        return std::none_of(copies.begin(), copies.end(),
                            [&](const std::filesystem::path& copy) { return copy.filename() == entry.first; });
    });
}

std::filesystem::path removed_profiles_path(const std::filesystem::path& store_path) {
    return core::DataLayout(store_path.parent_path()).profiles_removed();
}

Result<RemovedProfiles> read_removed_profiles(const std::filesystem::path& store_path) {
    const auto path = removed_profiles_path(store_path);
    std::error_code ec;
    // symlink_status does not follow a link. Only an entry that is truly absent counts as no
    // records; anything else goes on to a read that must succeed.
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found)
        return RemovedProfiles{};
    auto text = read_whole_file(path, {.size_limit = kRemovedLimit, .follow_link = false});
    if (!text) return fail(unreadable_text(path));
    auto records = read_json<std::map<std::string, std::vector<std::string>>>(*text);
    if (!records) return fail(unreadable_text(path));
    RemovedProfiles removed;
    // Each array goes into a set, so digests repeated in the file collapse to one.
    for (auto& [copy, digests] : *records) removed.by_copy[copy].insert(digests.begin(), digests.end());
    return removed;
}

Result<void> write_removed_profiles(const std::filesystem::path& store_path, const RemovedProfiles& removed) {
    const auto path = removed_profiles_path(store_path);
    // An empty record removes the file. remove reports no error for a file that is already gone,
    // so that case succeeds too.
    if (removed.by_copy.empty()) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (ec) return fail(os_error_text(ec));
        return success();
    }
    Json records = Json::object();
    for (const auto& [copy, digests] : removed.by_copy) records[copy] = Json(digests);
    // A record that is not empty replaces the file whole through a sibling file, with mode 0600.
    return write_file_atomically(path, write_json_pretty(records), 0600);
}

}  // namespace kelo::accounts
