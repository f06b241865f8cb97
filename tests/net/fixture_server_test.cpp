// The fixture server seen through a plain HTTP client that knows nothing of the launcher.
#include <gtest/gtest.h>
#include <httplib.h>

#include "support/fixture_server.h"

namespace kelo::test {
namespace {

TEST(FixtureServer, ServesRoutesAndLogsRequests) {
    FixtureServer server;
    server.route("/hello", Reply::text("hi", 201));
    // route_prefix answers every path under /files/ from one handler, which is passed the recorded
    // request.
    server.route_prefix("/files/", [](const RecordedRequest& r) { return Reply::text(r.path); });

    httplib::Client client(server.base_url());
    auto hello = client.Post("/hello?x=%20", httplib::Headers{{"X-Test", "1"}}, "payload", "text/plain");
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->status, 201);
    EXPECT_EQ(hello->body, "hi");
    auto file = client.Get("/files/a/b");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->body, "/files/a/b");
    auto encoded = client.Get("/files/a%20b");
    ASSERT_TRUE(encoded);
    // The path is percent-decoded, while the target at log[2] keeps the raw form that was sent.
    EXPECT_EQ(encoded->body, "/files/a b");
    auto missing = client.Get("/nothing");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);

    auto log = server.requests();
    // The 404 for /nothing is logged as well, which makes four entries.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/hello");
    EXPECT_EQ(log[0].target, "/hello?x=%20");
    EXPECT_EQ(log[0].body, "payload");
    // Header lookup ignores case: the header was sent as X-Test and is found as x-test.
    EXPECT_EQ(log[0].header("x-test"), "1");
    EXPECT_EQ(server.request_count("/files/a/b"), 1u);
    EXPECT_EQ(log[2].target, "/files/a%20b");
}

TEST(FixtureServer, ChunkedAndDroppedBodies) {
    FixtureServer server;
    Reply chunked = Reply::text(std::string(100000, 'c'));
    chunked.chunked = true;
    server.route("/chunked", chunked);
    Reply cut = Reply::text(std::string(100000, 'd'));
    cut.drop_after_bytes = 1000;
    server.route("/cut", cut);

    httplib::Client client(server.base_url());
    auto whole = client.Get("/chunked");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->body.size(), 100000u);
    // drop_after_bytes closes the connection after 1000 of the 100000 bytes, so the client reports
    // a failed response.
    EXPECT_FALSE(client.Get("/cut"));
}

TEST(FixtureServer, StallsUntilReleased) {
    FixtureServer server;
    Reply held = Reply::text("late");
    held.stall_before_headers = stall_until_released();
    server.route("/held", held);

    std::thread releaser([&] {
        // The release waits until the server has logged the request, so the held reply is already
        // stalled when it is released.
        ASSERT_TRUE(server.wait_for_requests(1));
        server.release_stalls();
    });
    httplib::Client client(server.base_url());
    auto answer = client.Get("/held");
    releaser.join();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "late");
}

TEST(FixtureServer, ShutsDownWithAStalledRequestOpen) {
    auto server = std::make_unique<FixtureServer>();
    Reply held = Reply::text("never");
    held.stall_before_headers = stall_until_released();
    server->route("/held", held);
    std::thread client_thread([url = server->base_url()] {
        httplib::Client client(url);
        client.Get("/held");
    });
    ASSERT_TRUE(server->wait_for_requests(1));
    // Destroying the server has to end the stalled request; if it does not, the join below hangs.
    server.reset();
    client_thread.join();
}

TEST(FixtureServer, ServesTlsWithItsOwnCertificate) {
    FixtureServer server(FixtureOptions{.tls = true});
    server.route("/secure", Reply::text("ok"));
    ASSERT_TRUE(server.base_url().starts_with("https://127.0.0.1:"));

    // Verification uses the CA file that the server exposes, so the check passes only against the
    // server's own certificate.
    httplib::SSLClient client("127.0.0.1", server.port());
    client.set_ca_cert_path(server.ca_file().c_str());
    client.enable_server_certificate_verification(true);
    auto answer = client.Get("/secure");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->body, "ok");
}

}  // namespace
}  // namespace kelo::test
