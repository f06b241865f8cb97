// The records that the maker's account service answers with: the device-code start, the
// sign-in and refresh result, the game profile with its skins and capes, and the cape list.
// Keys are the service's own (snake_case); members follow the declared key order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/json_record.h"
#include "base/result.h"

namespace kelo::accounts {

struct DeviceCodeResponse {
    std::string flow_id;
    std::string user_code;
    std::string verification_uri;
    std::optional<std::string> verification_uri_complete;
    std::uint64_t expires_in = 0;
    std::uint64_t interval = 0;
    std::string message;
};

struct ApiAccount {
    std::string uuid;
    std::string name;
    std::string xuid;
};

struct ApiMinecraft {
    std::string access_token;
    std::uint64_t expires_in = 0;
    std::int64_t expires_at = 0;
};

struct MinecraftSkin {
    std::string id;
    std::string state;
    std::string url;
    std::string variant;
};

struct MinecraftCape {
    std::string id;
    std::string state;
    std::string url;
    std::optional<std::string> alias;
    std::optional<std::string> base64;

    bool operator==(const MinecraftCape&) const = default;
};

struct MinecraftProfile {
    std::string id;
    std::string name;
    std::vector<MinecraftSkin> skins;
    std::vector<MinecraftCape> capes;
};

struct ApiAuthResult {
    std::string status;
    std::string session_token;
    std::int64_t session_expires_at = 0;
    ApiAccount account;
    ApiMinecraft minecraft;
    MinecraftProfile profile;
};

struct CapesResponse {
    std::vector<MinecraftCape> capes;
};

void describe_json(JsonRecord<DeviceCodeResponse>& record);
void describe_json(JsonRecord<ApiAccount>& record);
void describe_json(JsonRecord<ApiMinecraft>& record);
void describe_json(JsonRecord<MinecraftSkin>& record);
void describe_json(JsonRecord<MinecraftCape>& record);
void describe_json(JsonRecord<MinecraftProfile>& record);
void describe_json(JsonRecord<ApiAuthResult>& record);
void describe_json(JsonRecord<CapesResponse>& record);

// The whole body of one answer; the failure is the JSON reader's text, unchanged.
Result<ApiAuthResult> parse_api_auth_result(std::string_view body);
Result<DeviceCodeResponse> parse_device_code_response(std::string_view body);

// All seven keys in order; `verification_uri_complete` null when absent.
Json device_code_json(const DeviceCodeResponse& response);

// Objects with all five keys in order; `alias` and `base64` null when absent.
Json serialize_capes(const std::vector<MinecraftCape>& capes);

// The worn entry: the first whose state is exactly "ACTIVE".
const MinecraftSkin* worn_skin(const std::vector<MinecraftSkin>& skins);
const MinecraftCape* worn_cape(const std::vector<MinecraftCape>& capes);

}  // namespace kelo::accounts
