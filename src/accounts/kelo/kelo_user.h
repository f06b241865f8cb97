// The user of the maker's account service: `KeloUser` as cached in `kelo_account.json` and
// sent to the interface, and `MeResponse`, the service's answer to /auth/me.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/json_fwd.h"
#include "base/json_record.h"
#include "base/result.h"

namespace kelo::accounts::kelo {

// Members in the key order of every JSON form; a missing `provider` reads as "discord".
struct KeloUser {
    std::string id;
    std::string username;
    std::optional<std::string> avatar;
    std::string provider = "discord";

    bool operator==(const KeloUser&) const = default;
};

struct MeResponse {
    std::string id;
    std::string username;
    std::optional<std::string> avatar;
    std::optional<std::string> provider;
};

void describe_json(JsonRecord<KeloUser>& record);
void describe_json(JsonRecord<MeResponse>& record);

// All four keys, `avatar` null when there is none.
Json serialize_kelo_user(const KeloUser& user);

std::filesystem::path account_cache_path(const std::filesystem::path& data_dir);

// None for a missing or unreadable file or any reading error.
std::optional<KeloUser> load_cached_user(const std::filesystem::path& data_dir);

// Pretty JSON without a final line feed, through a temporary file of its own in the same
// folder, so that saves at the same time never mix; fails with the system's text.
Result<void> save_cached_user(const std::filesystem::path& data_dir, const KeloUser& user);

}  // namespace kelo::accounts::kelo
