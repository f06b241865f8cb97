/*
 * Maps the account service's JSON records onto their structs: each describe_json tells the shared
 * JsonRecord reader and writer the record's name, each key, its member and whether the key must be
 * present. read_json and to_json do the parsing and writing from those descriptions, so the parse
 * and serialize helpers here are thin wrappers. The two worn lookups pick the entry currently worn
 * from a parsed skin or cape list.
 */
#include "accounts/account_api.h"

#include <algorithm>

#include "base/json.h"

namespace kelo::accounts {

// Five keys are required. An absent verification_uri_complete or message leaves the member at its
// default: nullopt for the first, empty text for the second.
void describe_json(JsonRecord<DeviceCodeResponse>& r) {
    r.name("DeviceCodeResponse")
        .required("flow_id", &DeviceCodeResponse::flow_id)
        .required("user_code", &DeviceCodeResponse::user_code)
        .required("verification_uri", &DeviceCodeResponse::verification_uri)
        .optional("verification_uri_complete", &DeviceCodeResponse::verification_uri_complete)
        .required("expires_in", &DeviceCodeResponse::expires_in)
        .required("interval", &DeviceCodeResponse::interval)
        .optional("message", &DeviceCodeResponse::message);
}

// xuid is optional but its member is plain text, so a missing key leaves it as empty text rather
// than absent.
void describe_json(JsonRecord<ApiAccount>& r) {
    r.name("ApiAccount")
        .required("uuid", &ApiAccount::uuid)
        .required("name", &ApiAccount::name)
        .optional("xuid", &ApiAccount::xuid);
}

// All three keys must be present. Because ApiAuthResult requires minecraft, a body missing any of
// them fails the whole sign-in result.
void describe_json(JsonRecord<ApiMinecraft>& r) {
    r.name("ApiMinecraft")
        .required("access_token", &ApiMinecraft::access_token)
        .required("expires_in", &ApiMinecraft::expires_in)
        .required("expires_at", &ApiMinecraft::expires_at);
}

// state is the field worn_skin compares with "ACTIVE". Every key is required, so one incomplete
// skin fails the profile that holds it.
void describe_json(JsonRecord<MinecraftSkin>& r) {
    r.name("MinecraftSkin")
        .required("id", &MinecraftSkin::id)
        .required("state", &MinecraftSkin::state)
        .required("url", &MinecraftSkin::url)
        .required("variant", &MinecraftSkin::variant);
}

// alias and base64 may be absent on read. When writing, serialize_capes emits them as null rather
// than dropping the keys.
void describe_json(JsonRecord<MinecraftCape>& r) {
    r.name("MinecraftCape")
        .required("id", &MinecraftCape::id)
        .required("state", &MinecraftCape::state)
        .required("url", &MinecraftCape::url)
        .optional("alias", &MinecraftCape::alias)
        .optional("base64", &MinecraftCape::base64);
}

// skins and capes may be missing. The lists then stay empty, and worn_skin and worn_cape return
// nullptr on them.
void describe_json(JsonRecord<MinecraftProfile>& r) {
    r.name("MinecraftProfile")
        .required("id", &MinecraftProfile::id)
        .required("name", &MinecraftProfile::name)
        .optional("skins", &MinecraftProfile::skins)
        .optional("capes", &MinecraftProfile::capes);
}

// Only status is optional. account, minecraft and profile are read through their own descriptions
// above, so a failure in any nested record fails the whole result.
void describe_json(JsonRecord<ApiAuthResult>& r) {
    r.name("ApiAuthResult")
        .optional("status", &ApiAuthResult::status)
        .required("session_token", &ApiAuthResult::session_token)
        .required("session_expires_at", &ApiAuthResult::session_expires_at)
        .required("account", &ApiAuthResult::account)
        .required("minecraft", &ApiAuthResult::minecraft)
        .required("profile", &ApiAuthResult::profile);
}

// A body without capes yields an empty list, not a failure.
void describe_json(JsonRecord<CapesResponse>& r) { r.name("CapesResponse").optional("capes", &CapesResponse::capes); }

Result<ApiAuthResult> parse_api_auth_result(std::string_view body) { return read_json<ApiAuthResult>(body); }

Result<DeviceCodeResponse> parse_device_code_response(std::string_view body) {
    return read_json<DeviceCodeResponse>(body);
}

Json device_code_json(const DeviceCodeResponse& response) { return to_json(response); }

Json serialize_capes(const std::vector<MinecraftCape>& capes) { return to_json(capes); }

// The returned pointer points into skins and is valid only while that vector lives unchanged. The
// match is case-sensitive, so "active" does not count. With several ACTIVE entries the first one
// wins; with none the result is nullptr.
const MinecraftSkin* worn_skin(const std::vector<MinecraftSkin>& skins) {
    auto it = std::find_if(skins.begin(), skins.end(), [](const auto& s) { return s.state == "ACTIVE"; });
    return it == skins.end() ? nullptr : &*it;
}

// Same rule as worn_skin: the first exact "ACTIVE" entry, else nullptr, pointing into capes.
const MinecraftCape* worn_cape(const std::vector<MinecraftCape>& capes) {
    auto it = std::find_if(capes.begin(), capes.end(), [](const auto& c) { return c.state == "ACTIVE"; });
    return it == capes.end() ? nullptr : &*it;
}

}  // namespace kelo::accounts
