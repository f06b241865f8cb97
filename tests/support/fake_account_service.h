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

    // The whole length announced, half of the body sent, then the connection closed.
    static Reply cut_body(std::string body);
    static Reply no_answer() { return Reply::none(); }

private:
    FixtureServer server_;
};

}  // namespace kelo::test
