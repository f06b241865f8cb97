/*
 * Exercises HttpClient against an in-process FixtureServer: the shape of requests, streaming into
 * a sink, redirects, time-outs, proxy variables, TLS trust and connection pooling. Failures fall
 * into two kinds: request errors, raised before an answer is accepted (a refused connection, a bad
 * scheme, a redirect loop, a header time-out), and body errors, raised once headers have arrived;
 * in the second case arrived() still exposes the partial response. RefusingPort supplies an
 * address that refuses connections, and ScopedEnv sets proxy variables for a single test. Clients
 * come from make_client, so a client that cannot be created fails its test at once.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <set>
#include <thread>

#include "net/http_client.h"
#include "support/fixture_server.h"
#include "support/result_matchers.h"

namespace kelo::net {
namespace {

using namespace std::chrono_literals;
using test::FixtureServer;
using test::RecordedRequest;
using test::Reply;

// Unwraps HttpClient::create and turns a failed creation into an exception that fails the calling
// test; default settings are used when none are given.
HttpClient make_client(ClientSettings settings = {}) {
    auto client = HttpClient::create(std::move(settings));
    if (!client) throw std::runtime_error(client.error());
    return std::move(client).value();
}

// A port on 127.0.0.1 that is bound but never listens, so every connection is refused.
class RefusingPort {
public:
    // Binds with port zero so the kernel picks a free loopback port, then reads that port back
    // with getsockname; listen is never called, so connections to it are refused while the port
    // stays taken.
    RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    // Closing the socket frees the port, so the object must outlive every request aimed at url().
    ~RefusingPort() { ::close(fd_); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

private:
    int fd_;
    int port_ = 0;
};

// Sets environment variables for one test and restores them after.
class ScopedEnv {
public:
    // Saves the old value, or the fact that the variable was unset, before overwriting it; the
    // name is kept as a pointer, so it must outlive this object, as string literals do.
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // Restores the newest entry first, so a name set twice ends with the value it had before
        // the first set: X unset, then set to a, then to b, is restored to a and then unset.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first, it->second->c_str(), 1);
            else ::unsetenv(it->first);
        }
    }

private:
    // Pairs of a variable name and its earlier value, with nullopt meaning the variable was unset,
    // kept in the order of the set calls.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(HttpClient, SendsTheRequestAndReturnsTheAnswer) {
    FixtureServer server;
    server.route("/echo", [](const RecordedRequest& r) {
        Reply reply = Reply::text(r.method + " " + r.body, 201);
        reply.headers.push_back({"X-Answer", r.header("X-Question").value_or("none")});
        return reply;
    });
    HttpClient client = make_client();

    HttpRequest request;
    request.method = "POST";
    request.url = server.url("/echo?q=1");
    request.headers = {{"X-Question", "why"}, {"Content-Type", "text/plain"}};
    request.body = "payload";
    auto answer = client.send(request);

    ASSERT_THAT(answer, IsOk());
    EXPECT_EQ(answer->status, 201);
    EXPECT_EQ(answer->body, "POST payload");
    EXPECT_EQ(answer->header("x-answer"), "why");
    // Reply::text adds a charset to its Content-Type, and the lookup of x-answer shows that header
    // names are matched without regard to case.
    EXPECT_EQ(answer->header("Content-Type"), "text/plain; charset=utf-8");
    auto log = server.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].target, "/echo?q=1");
    EXPECT_EQ(log[0].header("Content-Type"), "text/plain");
    // With no user_agent set the client sends no User-Agent header, and it sends a body without an
    // Expect header.
    EXPECT_FALSE(log[0].header("User-Agent"));
    EXPECT_FALSE(log[0].header("Expect"));
}

TEST(HttpClient, SendsTheUserAgentWhenOneIsSet) {
    FixtureServer server;
    server.route("/", Reply::text("ok"));
    HttpClient client = make_client({.user_agent = "KeloTest/1.0"});
    ASSERT_TRUE(client.get(server.url("/")));
    EXPECT_EQ(server.requests().at(0).header("User-Agent"), "KeloTest/1.0");
}

TEST(HttpClient, SendsEveryMethodWithItsBody) {
    struct Case {
        std::string method;
        std::string body;
        std::string answer;  // the server echoes method and body
    };
    const Case cases[] = {
        {"GET", "", "GET:"},       {"POST", "a=1", "POST:a=1"}, {"PUT", "{}", "PUT:{}"},
        {"PATCH", "x", "PATCH:x"}, {"DELETE", "", "DELETE:"},   {"HEAD", "", ""},
        {"POST", "", "POST:"},
    };
    FixtureServer server;
    server.route("/m", [](const RecordedRequest& r) { return Reply::text(r.method + ":" + r.body); });
    HttpClient client = make_client();
    for (const auto& c : cases) {
        // One client serves every case, and the last entry in the server's log confirms which
        // method was sent.
        HttpRequest request{.method = c.method, .url = server.url("/m"), .body = c.body};
        auto answer = client.send(request);
        ASSERT_TRUE(answer) << c.method << ": " << answer.error();
        EXPECT_EQ(answer->status, 200) << c.method;
        EXPECT_EQ(answer->body, c.answer) << c.method;
        EXPECT_EQ(server.requests().back().method, c.method);
    }
}

TEST(HttpClient, SendsMultipartForms) {
    FixtureServer server;
    server.route("/upload", Reply::text("ok"));
    HttpClient client = make_client();
    HttpRequest request{.method = "PUT", .url = server.url("/upload")};
    // Each form part holds a name, content, filename and content type; the plain field leaves the
    // last two empty, and the explicit length 9 keeps the bytes that follow the embedded null
    // character.
    request.form = {{"variant", "slim", "", ""}, {"file", std::string("\x89PNG\0data", 9), "skin.png", "image/png"}};
    ASSERT_TRUE(client.send(request));

    auto log = server.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "PUT");
    EXPECT_TRUE(log[0].header("Content-Type")->starts_with("multipart/form-data; boundary="));
    ASSERT_EQ(log[0].form_parts.size(), 2u);
    // The order of the parts is not assumed, so each part is checked by its name.
    for (const auto& part : log[0].form_parts) {
        if (part.name == "variant") {
            EXPECT_EQ(part.content, "slim");
        } else {
            EXPECT_EQ(part.name, "file");
            EXPECT_EQ(part.filename, "skin.png");
            EXPECT_EQ(part.content_type, "image/png");
            EXPECT_EQ(part.content, std::string("\x89PNG\0data", 9));
        }
    }
}

TEST(HttpClient, StreamsTheBodyIntoASink) {
    FixtureServer server;
    const std::string big(300000, 'z');
    server.route("/big", Reply::text(big, 203));
    server.route("/old", Reply::redirect("/big"));
    HttpClient client = make_client();

    for (std::string path : {"/big", "/old"}) {
        std::string received;
        // With a sink the body reaches the callback in chunks and answer->body stays empty; /old
        // shows that redirects are followed by default and that the final status, 203, is the one
        // reported.
        auto answer = client.send({.url = server.url(path)}, [&](std::string_view chunk) {
            received += chunk;
            return true;
        });
        ASSERT_THAT(answer, IsOk());
        EXPECT_EQ(answer->status, 203);
        EXPECT_TRUE(answer->body.empty());
        EXPECT_EQ(received, big) << path;
    }

    // A sink that returns false stops the transfer, and this is reported as a body error.
    auto stopped = client.send({.url = server.url("/big")}, [](std::string_view) { return false; });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error_kind(), HttpErrorKind::body);
}

TEST(HttpClient, FollowsRedirectsOnlyWhenAsked) {
    FixtureServer server;
    server.route("/old", Reply::redirect("/new", 301));
    server.route("/new", Reply::text("moved here"));
    struct Case {
        bool follow;
        int status;
        std::string body;
    };
    // When redirects are not followed, the 301 itself is returned with its Location header and an
    // empty body.
    for (const Case& c : {Case{true, 200, "moved here"}, Case{false, 301, ""}}) {
        HttpClient client = make_client({.follow_redirects = c.follow});
        auto answer = client.get(server.url("/old"));
        ASSERT_THAT(answer, IsOk());
        EXPECT_EQ(answer->status, c.status) << c.follow;
        EXPECT_EQ(answer->body, c.body) << c.follow;
        if (!c.follow) {
            EXPECT_EQ(answer->header("Location"), "/new");
        }
    }
}

TEST(HttpClient, TellsAFailedRequestFromAFailedBody) {
    FixtureServer server;
    RefusingPort refusing;

    Reply cut = Reply::text(std::string(100000, 'x'));
    cut.drop_after_bytes = 5000;
    server.route("/cut", cut);
    Reply cut_chunked = cut;
    cut_chunked.chunked = true;
    server.route("/cut-chunked", cut_chunked);
    Reply silent = Reply::text("late");
    silent.stall_before_headers = test::stall_until_released();
    server.route("/silent", silent);
    Reply slow_body = Reply::text(std::string(100000, 'y'));
    slow_body.stall_after_bytes = 1000;
    slow_body.stall_in_body = test::stall_until_released();
    server.route("/slow-body", slow_body);
    server.route("/to-ftp", Reply::redirect("ftp://127.0.0.1/file"));
    server.route("/loop", Reply::redirect("/loop"));

    struct Case {
        std::string name;
        std::string url;
        ClientSettings settings;
        std::optional<std::chrono::milliseconds> request_timeout;
        HttpErrorKind kind;
    };
    // Request errors: a refused connection, a redirect to a non-http scheme, a page that redirects
    // to itself, and headers that never arrive within the request or client time-out. Body errors:
    // a connection dropped mid-body, plain or chunked, and a body stalled after 1000 bytes that is
    // ended by the request time-out, the client time-out or the low-speed limit of 1000 bytes per
    // second.
    const Case cases[] = {
        {"refused", refusing.url("/"), {}, {}, HttpErrorKind::request},
        {"redirect to ftp", server.url("/to-ftp"), {}, {}, HttpErrorKind::request},
        {"redirect loop", server.url("/loop"), {}, {}, HttpErrorKind::request},
        {"no headers, request time-out", server.url("/silent"), {}, 300ms, HttpErrorKind::request},
        {"no headers, client time-out", server.url("/silent"), {.timeout = 300ms}, {}, HttpErrorKind::request},
        {"cut mid-body", server.url("/cut"), {}, {}, HttpErrorKind::body},
        {"cut mid-chunk", server.url("/cut-chunked"), {}, {}, HttpErrorKind::body},
        {"stalled body, request time-out", server.url("/slow-body"), {}, 300ms, HttpErrorKind::body},
        {"stalled body, client time-out", server.url("/slow-body"), {.timeout = 300ms}, {}, HttpErrorKind::body},
        {"stalled body, low speed",
         server.url("/slow-body"),
         {.low_speed = LowSpeedLimit{1000, 1s}},
         {},
         HttpErrorKind::body},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh client, so the settings and pooled connections of one case do not
        // carry into the next.
        HttpClient client = make_client(c.settings);
        auto answer = client.send({.url = c.url, .timeout = c.request_timeout});
        ASSERT_FALSE(answer) << c.name;
        EXPECT_EQ(answer.error_kind(), c.kind) << c.name << ": " << answer.error();
        EXPECT_FALSE(answer.error().empty()) << c.name;
    }
}

TEST(HttpClient, AnAnswerCutShortStillGivesItsStatusHeadersAndTheBodySoFar) {
    FixtureServer server;
    struct Case {
        std::string name;
        Reply reply;
        bool follow;
    };
    // The body has ten bytes and the connection drops after four, so every arrived body must be
    // exactly 0123.
    auto cut = [](Reply reply) {
        reply.body = "0123456789";
        reply.drop_after_bytes = 4;
        return reply;
    };
    // When a 302 is not followed it is itself the answer, so its Location header must survive the
    // cut; for the other statuses Location must be absent.
    const Case cases[] = {
        {"302, not followed", cut(Reply::redirect("https://elsewhere.example/next")), false},
        {"401", cut(Reply::text("", 401)), true},
        {"503", cut(Reply::text("", 503)), true},
        {"200", cut(Reply::json("")), true},
    };
    for (const auto& c : cases) {
        // Routing /cut again replaces the previous case's reply.
        server.route("/cut", c.reply);
        HttpClient client = make_client({.follow_redirects = c.follow});
        auto answer = client.get(server.url("/cut"));
        ASSERT_FALSE(answer) << c.name;
        EXPECT_EQ(answer.error_kind(), HttpErrorKind::body) << c.name;
        EXPECT_FALSE(answer.error().empty()) << c.name;
        const HttpResponse* arrived = answer.arrived();
        ASSERT_NE(arrived, nullptr) << c.name;
        EXPECT_EQ(arrived->status, c.reply.status) << c.name;
        EXPECT_TRUE(arrived->incomplete) << c.name;
        EXPECT_EQ(arrived->body, "0123") << c.name;
        EXPECT_EQ(arrived->header("Location"),
                  c.reply.status == 302 ? std::optional<std::string>("https://elsewhere.example/next") : std::nullopt)
            << c.name;
    }

    server.route("/whole", Reply::text("whole", 201));
    HttpClient client = make_client();
    auto whole = client.get(server.url("/whole"));
    ASSERT_THAT(whole, IsOk());
    // On success arrived() points at the response held in the result itself.
    ASSERT_EQ(whole.arrived(), &*whole);
    EXPECT_FALSE(whole->incomplete);

    RefusingPort refusing;
    auto refused = client.get(refusing.url("/"));
    ASSERT_FALSE(refused);
    // A refused connection produced no response, so arrived() is null.
    EXPECT_EQ(refused.arrived(), nullptr);
}

TEST(HttpClient, ARequestTimeOutReplacesTheClientsOwn) {
    FixtureServer server;
    Reply held = Reply::text("held");
    held.stall_before_headers = test::stall_until_released();
    server.route("/held", held);
    Reply late = Reply::text("late");
    late.stall_before_headers = test::stall_for(200ms);
    server.route("/late", late);
    // The client's 100 ms time-out fails /held; /late answers after 200 ms, which is within the
    // request's own 30 s, so the request's time-out replaces the client's 100 ms rather than
    // adding to it.
    HttpClient client = make_client({.timeout = 100ms});
    EXPECT_FALSE(client.get(server.url("/held")));
    auto answer = client.send({.url = server.url("/late"), .timeout = 30s});
    ASSERT_THAT(answer, IsOk());
    EXPECT_EQ(answer->body, "late");
}

TEST(HttpClient, AcceptsOnlyHttpAndHttps) {
    HttpClient client = make_client();
    for (std::string url : {"ftp://127.0.0.1/file", "file:///etc/hostname", "gopher://127.0.0.1/",
                            "dict://127.0.0.1/", "telnet://127.0.0.1/"}) {
        // Every scheme other than http and https is refused as a request error.
        auto answer = client.get(url);
        ASSERT_FALSE(answer) << url;
        EXPECT_EQ(answer.error_kind(), HttpErrorKind::request) << url;
    }
}

TEST(HttpClient, NeverSendsLoopbackThroughAProxy) {
    FixtureServer server;
    server.route("/direct", Reply::text("direct"));
    RefusingPort dead_proxy;
    ScopedEnv env;
    // Every proxy variable points at a port that refuses connections, and the empty no_proxy lists
    // exempt nothing, so a successful answer can only come from a direct connection.
    for (const char* name : {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"})
        env.set(name, dead_proxy.url(""));
    env.set("no_proxy", "");
    env.set("NO_PROXY", "");

    HttpClient client = make_client();
    // Both the loopback address and the name localhost must bypass the proxy.
    for (std::string host : {"127.0.0.1", "localhost"}) {
        auto answer = client.get("http://" + host + ":" + std::to_string(server.port()) + "/direct");
        ASSERT_TRUE(answer) << host << ": " << answer.error();
        EXPECT_EQ(answer->body, "direct");
    }
}

TEST(HttpClient, HonoursTheProxyVariablesForOtherHosts) {
    FixtureServer proxy;
    // An empty prefix matches every path, so this fixture answers for any URL it is asked to
    // proxy.
    proxy.route_prefix("", [](const RecordedRequest&) { return Reply::text("via proxy"); });
    ScopedEnv env;
    env.set("http_proxy", proxy.base_url());
    env.set("no_proxy", "");
    env.set("NO_PROXY", "");

    HttpClient client = make_client();
    // A .invalid host never resolves, so an answer shows the request went through the proxy, which
    // receives the absolute URL as its target.
    auto answer = client.get("http://kelo.invalid/file");
    ASSERT_THAT(answer, IsOk());
    EXPECT_EQ(answer->body, "via proxy");
    EXPECT_EQ(proxy.requests().at(0).target, "http://kelo.invalid/file");
}

TEST(HttpClient, VerifiesTlsAgainstTheTrustedCertificate) {
    FixtureServer server(test::FixtureOptions{.tls = true});
    server.route("/secure", Reply::text("secret"));

    // Trust comes from the fixture's CA file; the default client, which lacks it, rejects the
    // certificate with a request error.
    auto trusted = make_client({.ca_file = server.ca_file()}).get(server.url("/secure"));
    ASSERT_THAT(trusted, IsOk());
    EXPECT_EQ(trusted->body, "secret");

    auto untrusted = make_client().get(server.url("/secure"));
    ASSERT_FALSE(untrusted);
    EXPECT_EQ(untrusted.error_kind(), HttpErrorKind::request);
}

TEST(HttpClient, ReusesIdleConnectionsUpToThePoolSize) {
    FixtureServer server;
    server.route("/", Reply::text("ok"));
    struct Case {
        std::size_t pool;
        bool reused;
    };
    // With a pool size of 1 the first connection stays idle for the second request, which shows up
    // as the same client port; with size 0 the connection is closed, so the port differs.
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        HttpClient client = make_client({.max_idle_per_host = c.pool});
        std::size_t before = server.request_count();
        ASSERT_TRUE(client.get(server.url("/")));
        ASSERT_TRUE(client.get(server.url("/")));
        auto log = server.requests();
        ASSERT_EQ(log.size(), before + 2);
        EXPECT_EQ(log[before].client_port == log[before + 1].client_port, c.reused) << c.pool;
    }
}

TEST(HttpClient, ServesManyThreadsThroughOneClient) {
    FixtureServer server;
    server.route_prefix("/item/", [](const RecordedRequest& r) { return Reply::text(r.path); });
    // Fifty threads share one const client, so get must work concurrently on a const object; an
    // idle pool of 50 lets each thread keep a connection open.
    const HttpClient client = make_client({.max_idle_per_host = 50});
    constexpr int kThreads = 50;
    constexpr int kRequestsEach = 10;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRequestsEach; ++i) {
                std::string path = "/item/" + std::to_string(t) + "-" + std::to_string(i);
                auto answer = client.get(server.url(path));
                if (answer && answer->status == 200 && answer->body == path) ++good;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(good.load(), kThreads * kRequestsEach);
    auto log = server.requests();
    // The 50 threads each make 10 requests, so the server must log exactly 500 and no request may
    // be lost or repeated.
    EXPECT_EQ(log.size(), std::size_t{kThreads * kRequestsEach});
    std::set<int> connections;
    // Each distinct client port stands for a distinct connection.
    for (const auto& request : log) connections.insert(request.client_port);
    EXPECT_LT(connections.size(), log.size());  // pooled connections were reused
}

}  // namespace
}  // namespace kelo::net
