/*
 * Builds the JSON bodies the account-service fixture answers with, and turns lists of replies into
 * scripted routes on the fixture server. Each script or script_prefix call wraps its replies in a
 * handler that owns a shared cursor, so successive requests to that route walk the list and then
 * keep repeating the last reply. The auth, profile and capes builders all go through profile_json,
 * skins_json and capes_json, so they describe one account the same way. serve_sign_in and follow
 * together let a test step through the browser sign-in redirects one Location at a time.
 */
#include "support/fake_account_service.h"

#include <memory>
#include <mutex>
#include <stdexcept>

#include "base/base64.h"
#include "base/json.h"
#include "net/http_client.h"

namespace kelo::test {
namespace {

Handler scripted(std::vector<Reply> replies) {
    // An empty script would leave no last reply to repeat, so it is refused before any route is
    // made.
    if (replies.empty()) throw std::invalid_argument("a script needs at least one reply");
    struct Script {
        std::mutex mutex;
        std::vector<Reply> replies;
        std::size_t next = 0;
    };
    // The script lives in a shared_ptr held by the handler, so every copy of the handler the
    // server makes advances the same cursor. The mutex is needed because the server answers from
    // several threads.
    auto script = std::make_shared<Script>();
    script->replies = std::move(replies);
    return [script](const RecordedRequest&) {
        std::lock_guard lock(script->mutex);
        // The cursor keeps counting past the end, but the index is clamped to the last reply, so
        // with replies A and B the requests see A, B, B, B.
        const Reply& reply = script->replies[std::min(script->next, script->replies.size() - 1)];
        ++script->next;
        return reply;
    };
}

// Absent text becomes JSON null, so the cape members alias and base64 are always present, as null
// or as a string.
Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

// Only the flow id and the polling interval vary; every other member of the device-code answer is
// fixed.
std::string device_code_body(const std::string& flow_id, std::uint64_t interval) {
    Json body = {{"flow_id", flow_id},
                 {"user_code", "ABCD-EFGH"},
                 {"verification_uri", "https://login.example.invalid/device"},
                 {"expires_in", 900},
                 {"interval", interval},
                 {"message", "Enter the code"}};
    return body.dump();
}

namespace {

Json skins_json(const FakeAccount& account) {
    Json skins = Json::array();
    // Each texture address is formed from the skin's id, so distinct ids give distinct addresses.
    for (const auto& skin : account.skins)
        skins.push_back({{"id", skin.id},
                         {"state", skin.state},
                         {"url", "https://textures.example.invalid/" + skin.id},
                         {"variant", skin.variant}});
    return skins;
}

Json capes_json(const FakeAccount& account) {
    Json capes = Json::array();
    for (const auto& cape : account.capes)
        capes.push_back({{"id", cape.id},
                         {"state", cape.state},
                         {"url", "https://textures.example.invalid/" + cape.id},
                         {"alias", optional_text(cape.alias)},
                         {"base64", optional_text(cape.base64)}});
    return capes;
}

// Shared by the sign-in, profile and capes answers so they all carry the same id, name, skins and
// capes.
Json profile_json(const FakeAccount& account) {
    return {
        {"id", account.id}, {"name", account.name}, {"skins", skins_json(account)}, {"capes", capes_json(account)}};
}

}  // namespace

std::string auth_result_body(const FakeAccount& account) {
    // Only the tokens, session expiry, name and profile come from the account; the other members
    // are fixed.
    Json body = {
        {"status", "ok"},
        {"session_token", account.session_token},
        {"session_expires_at", account.session_expires_at},
        {"account", {{"uuid", "ms-uuid"}, {"name", account.name}, {"xuid", "2535"}}},
        {"minecraft", {{"access_token", account.access_token}, {"expires_in", 86400}, {"expires_at", 1900000000}}},
        {"profile", profile_json(account)}};
    return body.dump();
}

std::string minecraft_profile_body(const FakeAccount& account) { return profile_json(account).dump(); }

std::string capes_body(const FakeAccount& account) { return Json{{"capes", capes_json(account)}}.dump(); }

std::string session_profile_body(const std::string& id, const std::string& name, const FakeTextures& textures) {
    Json described = Json::object();
    // Only the present texture addresses become members, and the model metadata is added only when
    // a skin address is present. The description is dumped and base64-encoded into the single
    // textures property, so a reader must decode it to see the textures.
    if (textures.skin_url) {
        described["SKIN"] = {{"url", *textures.skin_url}};
        if (textures.model) described["SKIN"]["metadata"] = {{"model", *textures.model}};
    }
    if (textures.cape_url) described["CAPE"] = {{"url", *textures.cape_url}};
    Json description = {
        {"timestamp", 1700000000000}, {"profileId", id}, {"profileName", name}, {"textures", described}};
    Json body = {{"id", id},
                 {"name", name},
                 {"properties", Json::array({{{"name", "textures"}, {"value", base64_encode(description.dump())}}})}};
    return body.dump();
}

std::string me_body(const std::string& id, const std::string& username, const std::optional<std::string>& avatar,
                    const std::optional<std::string>& provider) {
    // Optional members are added only when given, so a missing avatar or provider is absent rather
    // than null.
    Json body = {{"id", id}, {"username", username}};
    if (avatar) body["avatar"] = *avatar;
    if (provider) body["provider"] = *provider;
    return body.dump();
}

void serve_sign_in(FakeAccountService& service, const std::string& provider, const std::string& token) {
    // The first redirect carries a query, but routes match on the path alone, so the exact route
    // on /signin/page still answers it. Each route has a one-reply script, so repeated sign-ins
    // get the same redirects.
    service.script("/auth/login/" + provider, {Reply::redirect(service.base_url() + "/signin/page?state=s1")});
    service.script("/signin/page",
                   {Reply::redirect("kelo-launcher://auth/callback?token=" + token + "&provider=" + provider)});
}

std::optional<std::string> FakeAccountService::follow(const std::string& url) const {
    net::ClientSettings settings;
    // Redirects are not followed, so the answer's own Location header is what comes back; a failed
    // client or request yields no value.
    settings.follow_redirects = false;
    auto client = net::HttpClient::create(settings);
    if (!client) return std::nullopt;
    auto answer = client->get(url);
    if (!answer) return std::nullopt;
    return answer->header("Location");
}

std::string fake_png(std::size_t size, char seed) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    while (bytes.size() < size) bytes.push_back(static_cast<char>(seed + bytes.size() % 7));
    bytes.resize(size);
    return bytes;
}

net::Endpoints FakeAccountService::endpoints() const {
    Json overrides = Json::object();
    // Every endpoint key is overridden with this server's base URL; overrides the endpoints reject
    // throw, carrying their error text.
    for (std::size_t i = 0; i < net::kEndpointCount; ++i)
        overrides[std::string(net::endpoint_key(static_cast<net::Endpoint>(i)))] = base_url();
    auto endpoints = net::Endpoints::with_overrides(overrides.dump());
    if (!endpoints) throw std::runtime_error(endpoints.error());
    return *endpoints;
}

void FakeAccountService::script(std::string path, std::vector<Reply> replies) {
    server_.route(std::move(path), scripted(std::move(replies)));
}

void FakeAccountService::script_prefix(std::string prefix, std::vector<Reply> replies) {
    server_.route_prefix(std::move(prefix), scripted(std::move(replies)));
}

Reply FakeAccountService::cut_body(std::string body) { return cut_short(Reply::json(std::move(body))); }

Reply FakeAccountService::cut_short(Reply reply) {
    // Half the body, rounded down, is sent: an 11-byte body sends 5 bytes, and an empty body sends
    // none before the connection closes.
    reply.drop_after_bytes = reply.body.size() / 2;
    return reply;
}

}  // namespace kelo::test
