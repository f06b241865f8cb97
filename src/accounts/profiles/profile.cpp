/*
 * Maps Profile members to JSON keys, then builds two forms from to_json: the stored one as is, and
 * the one for the interface with the three tokens set to null. A list is serialized one profile at
 * a time, in its given order.
 */
#include "accounts/profiles/profile.h"

#include "base/json.h"

namespace kelo::accounts {

void describe_json(JsonRecord<Profile>& r) {
    r.name("Profile")
        .required("id", &Profile::id)
        .required("username", &Profile::username)
        .required("microsoft", &Profile::microsoft)
        .optional("skinPng", &Profile::skinPng)
        .optional("capePng", &Profile::capePng)
        .required("slim", &Profile::slim)
        .required("capes", &Profile::capes)
        .optional("accessToken", &Profile::accessToken)
        .optional("refreshToken", &Profile::refreshToken)
        .optional("sessionToken", &Profile::sessionToken)
        .optional("sessionExpiresAt", &Profile::sessionExpiresAt)
        .optional("tokenRefreshedAt", &Profile::tokenRefreshedAt);
}

Json stored_profile_json(const Profile& profile) { return to_json(profile); }

Json serialize_profile(const Profile& profile) {
    Json json = to_json(profile);
    // The token keys stay in place with null values, so both forms keep the same keys.
    for (const char* key : {"accessToken", "refreshToken", "sessionToken"}) json[key] = nullptr;
    return json;
}

Json serialize_profiles(const std::vector<Profile>& profiles) {
    Json list = Json::array();
    for (const auto& profile : profiles) list.push_back(serialize_profile(profile));
    return list;
}

}  // namespace kelo::accounts
