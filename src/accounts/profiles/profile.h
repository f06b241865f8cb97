// One game profile of the store: a Microsoft account or an offline player.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "accounts/account_api.h"
#include "base/json_fwd.h"
#include "base/json_record.h"

namespace kelo::accounts {

// Members in the key order of every JSON form.
struct Profile {
    std::string id;
    std::string username;
    bool microsoft = false;
    std::optional<std::string> skinPng;
    std::optional<std::string> capePng;
    bool slim = false;
    std::vector<MinecraftCape> capes;
    std::optional<std::string> accessToken;
    std::optional<std::string> refreshToken;
    std::optional<std::string> sessionToken;
    std::optional<std::int64_t> sessionExpiresAt;
    std::optional<std::int64_t> tokenRefreshedAt;

    bool operator==(const Profile&) const = default;
};

void describe_json(JsonRecord<Profile>& record);

// The stored form: every key, absent values as null.
Json stored_profile_json(const Profile& profile);

// The form the interface receives: the stored form with the three tokens as null, since no
// screen reads them and the page also hosts frames of other origins.
Json serialize_profile(const Profile& profile);
Json serialize_profiles(const std::vector<Profile>& profiles);

}  // namespace kelo::accounts
