/*
 * Checks that build_http_client makes a client with a sixty-second timeout that sends the
 * launcher's user agent, and that a timeout given on one request takes the place of the client's.
 */
#include <gtest/gtest.h>

#include "core/http_client_factory.h"
#include "support/fixture_server.h"
#include "support/result_matchers.h"

namespace kelo::core {
namespace {

using namespace std::chrono_literals;

TEST(BuildHttpClient, SendsTheLauncherUserAgentWithASixtySecondLimit) {
    test::FixtureServer server;
    server.route("/me", test::Reply::json("{}"));
    auto client = build_http_client();
    ASSERT_THAT(client, IsOk());
    EXPECT_EQ(client->settings().timeout, std::chrono::milliseconds(60s));

    auto answer = client->get(server.url("/me"));
    ASSERT_THAT(answer, IsOk());
    // The fixture server records each request, so the first request's header is read back
    // directly.
    EXPECT_EQ(server.requests().at(0).header("User-Agent"), "KeloLauncher/1.15.46");
    EXPECT_EQ(launcher_user_agent().size(), 20u);
}

TEST(BuildHttpClient, ARequestTimeOutTakesThePlaceOfTheClients) {
    test::FixtureServer server;
    test::Reply stalled = test::Reply::text(std::string(10000, 'x'));
    // The reply stalls after 100 of its 10000 bytes until released, so only the 300 ms request
    // timeout can end the call, and it fails as a body error.
    stalled.stall_after_bytes = 100;
    stalled.stall_in_body = test::stall_until_released();
    server.route("/slow", stalled);
    auto client = build_http_client();
    ASSERT_THAT(client, IsOk());

    auto answer = client->send({.url = server.url("/slow"), .timeout = 300ms});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error_kind(), net::HttpErrorKind::body);
}

}  // namespace
}  // namespace kelo::core
