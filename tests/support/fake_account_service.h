// A local stand-in for the maker's account service: a fixture server on 127.0.0.1 whose
// routes answer from a script (statuses, bodies, no answer at all, a body cut short), and
// builders of the service's JSON answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/endpoints.h"
#include "support/fixture_server.h"

namespace kelo::test {

class FakeAccountService;

struct FakeCape {
    std::string id;
    std::string state = "INACTIVE";
    std::optional<std::string> alias{};
    std::optional<std::string> base64{};
};

struct FakeSkin {
    std::string id;
    std::string state = "ACTIVE";
    std::string variant = "CLASSIC";
};

// One signed-in account as the service describes it.
struct FakeAccount {
    std::string id = "0f4e5b1c2d3a49e8b7c6a5f4e3d2c1b0";
    std::string name = "Alex";
    std::string access_token = "game-token";
    std::string session_token = "session-token";
    std::int64_t session_expires_at = 1900000000;
    std::vector<FakeSkin> skins{};
    std::vector<FakeCape> capes{};
};

// The body of a device-code start answer.
std::string device_code_body(const std::string& flow_id = "flow-1", std::uint64_t interval = 5);
// The body of a sign-in or refresh answer (`ApiAuthResult`).
std::string auth_result_body(const FakeAccount& account);
// The `MinecraftProfile` of the account: the answer of a skin upload or a cape change.
std::string minecraft_profile_body(const FakeAccount& account);
// The `CapesResponse` of the account.
std::string capes_body(const FakeAccount& account);

// The session server's answer for a profile: a "textures" property holding the base64 of
// the texture description; without a skin or cape address that member is left out.
struct FakeTextures {
    std::optional<std::string> skin_url{};
    std::optional<std::string> model{};  // SKIN.metadata.model
    std::optional<std::string> cape_url{};
};
std::string session_profile_body(const std::string& id, const std::string& name, const FakeTextures& textures);

// The answer of /auth/me; absent members are left out.
std::string me_body(const std::string& id, const std::string& username,
                    const std::optional<std::string>& avatar = std::nullopt,
                    const std::optional<std::string>& provider = std::nullopt);

// The answers of the browser sign-in: /auth/login/{provider} sends the browser to the
// service's own page "/signin/page", which sends it on to the callback link with `token`.
// `FakeAccountService::follow` walks each step as a browser would.
void serve_sign_in(FakeAccountService& service, const std::string& provider, const std::string& token);

// Bytes that start like a PNG image, `size` long, different for each seed.
std::string fake_png(std::size_t size, char seed = 'a');

class FakeAccountService {
public:
    FakeAccountService() = default;

    const std::string& base_url() const { return server_.base_url(); }
    // Every endpoint of the launcher pointed at this server.
    net::Endpoints endpoints() const;

    // The path answers the replies in turn; the last one repeats.
    void script(std::string path, std::vector<Reply> replies);
    // Every path under the prefix shares one script.
    void script_prefix(std::string prefix, std::vector<Reply> replies);

    std::vector<RecordedRequest> requests() const { return server_.requests(); }
    std::size_t request_count(std::string_view path) const { return server_.request_count(path); }
    std::size_t request_count() const { return server_.request_count(); }
    bool wait_for_requests(std::size_t count) const { return server_.wait_for_requests(count); }
    void release_stalls() { server_.release_stalls(); }

    // The reply with its whole length announced, half of its body sent, then the connection
    // closed.
    static Reply cut_short(Reply reply);
    // `cut_short` of a JSON reply with this body.
    static Reply cut_body(std::string body);
    static Reply no_answer() { return Reply::none(); }

    // What a browser sent to `url` lands on: the `Location` of its answer, or none.
    std::optional<std::string> follow(const std::string& url) const;

private:
    FixtureServer server_;
};

}  // namespace kelo::test
