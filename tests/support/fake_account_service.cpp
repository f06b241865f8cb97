#include "support/fake_account_service.h"

#include <memory>
#include <mutex>
#include <stdexcept>

#include "base/json.h"

namespace kelo::test {
namespace {

Handler scripted(std::vector<Reply> replies) {
    if (replies.empty()) throw std::invalid_argument("a script needs at least one reply");
    struct Script {
        std::mutex mutex;
        std::vector<Reply> replies;
        std::size_t next = 0;
    };
    auto script = std::make_shared<Script>();
    script->replies = std::move(replies);
    return [script](const RecordedRequest&) {
        std::lock_guard lock(script->mutex);
        const Reply& reply = script->replies[std::min(script->next, script->replies.size() - 1)];
        ++script->next;
        return reply;
    };
}

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

std::string device_code_body(const std::string& flow_id, std::uint64_t interval) {
    Json body = {{"flow_id", flow_id},
                 {"user_code", "ABCD-EFGH"},
                 {"verification_uri", "https://login.example.invalid/device"},
                 {"expires_in", 900},
                 {"interval", interval},
                 {"message", "Enter the code"}};
    return body.dump();
}

std::string auth_result_body(const FakeAccount& account) {
    Json skins = Json::array();
    for (const auto& skin : account.skins)
        skins.push_back({{"id", skin.id},
                         {"state", skin.state},
                         {"url", "https://textures.example.invalid/" + skin.id},
                         {"variant", skin.variant}});
    Json capes = Json::array();
    for (const auto& cape : account.capes)
        capes.push_back({{"id", cape.id},
                         {"state", cape.state},
                         {"url", "https://textures.example.invalid/" + cape.id},
                         {"alias", optional_text(cape.alias)},
                         {"base64", optional_text(cape.base64)}});
    Json body = {{"status", "ok"},
                 {"session_token", account.session_token},
                 {"session_expires_at", account.session_expires_at},
                 {"account", {{"uuid", "ms-uuid"}, {"name", account.name}, {"xuid", "2535"}}},
                 {"minecraft", {{"access_token", account.access_token}, {"expires_in", 86400}, {"expires_at", 1900000000}}},
                 {"profile", {{"id", account.id}, {"name", account.name}, {"skins", skins}, {"capes", capes}}}};
    return body.dump();
}

net::Endpoints FakeAccountService::endpoints() const {
    Json overrides = Json::object();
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

Reply FakeAccountService::cut_body(std::string body) {
    Reply reply = Reply::json(std::move(body));
    reply.drop_after_bytes = reply.body.size() / 2;
    return reply;
}

}  // namespace kelo::test
