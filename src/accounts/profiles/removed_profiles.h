// What was removed from the profile store while copies of it were kept aside:
// `profiles.removed.json` beside the store names, for each copy kept aside at the time, the
// profiles removed after it was set aside, so that none of them comes back from that copy.
// Ids are kept as the hex SHA-256 of the id, never in the clear. The file is pretty JSON
// (mode 0600) written through a sibling file, and goes once no copy it names is left.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kelo::accounts {

struct RemovedProfiles {
    // The copy's file name: the digests of the ids removed after it was set aside.
    std::map<std::string, std::set<std::string>> by_copy;

    bool removed_from(const std::filesystem::path& copy, std::string_view id) const;
    // Records the ids as removed after every copy in `copies` was set aside.
    void add(const std::vector<std::filesystem::path>& copies, const std::vector<std::string>& ids);
    // Keeps only the records of the copies named.
    void keep_only(const std::vector<std::filesystem::path>& copies);
};

std::filesystem::path removed_profiles_path(const std::filesystem::path& store_path);

// The records; none when there is no file. A file that is there but cannot be read or
// understood fails (in the words of the launcher's messages), as nothing may then come back
// from a copy.
Result<RemovedProfiles> read_removed_profiles(const std::filesystem::path& store_path);

// Replaces the file, or removes it when there is nothing to record.
Result<void> write_removed_profiles(const std::filesystem::path& store_path, const RemovedProfiles& removed);

}  // namespace kelo::accounts
