// The test host takes a call's body as the window's bridge does: a body declared over its limit
// is refused unread, one that keeps coming past it is refused once it passes it, and a body
// that ended before its declared length runs nothing. Sent by a raw socket client, which can
// declare what it never sends.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/json.h"
#include "core/call_body_rules.h"
#include "net/url_encoding.h"
#include "support/temp_dir.h"
#include "testhost/guarded_server.h"
#include "testhost/test_host.h"

namespace kelo::testhost {
namespace {

using namespace std::chrono_literals;

Json call_ipc(int port, const std::string& command, const std::string& body,
              const std::string& type = "application/json", const httplib::Headers& headers = {}) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(60));  // room for a busy machine under the sanitizers
    auto response = client.Post(("/ipc/" + command).c_str(), headers, body, type.c_str());
    EXPECT_TRUE(response) << command;
    if (!response) return Json();
    return Json::parse(response->body);
}

struct BodyHost {
    test::TempDir dir;
    std::unique_ptr<TestHost> host;
    std::jthread serving;

    BodyHost() {
        TestHostOptions options;
        options.data_dir = dir / "data";
        options.legacy = {dir / "exe", dir / "work", dir / "home" / ".config", dir / "home"};
        options.total_memory = [] { return std::optional<std::uint64_t>(std::uint64_t{16} << 30); };
        auto bound = TestHost::bind(std::move(options));
        EXPECT_TRUE(bound) << bound.error();
        host = std::move(*bound);
        serving = std::jthread([this] { host->setup_and_serve(); });
    }
    ~BodyHost() {
        host->stop();
        serving.join();
    }
    int port() const { return host->port(); }
    Json selected() const { return call_ipc(port(), "get_launcher_state", "{}")["value"]["selectedVersionId"]; }
};

// A connection that sends exactly the bytes it is given.
class RawClient {
public:
    explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval limit{30, 0};  // a guard against a host that never answers or stops reading
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool send(std::string_view bytes) {
        while (connected_ && !bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return connected_;
    }
    // Nothing more comes from this side.
    void end_sending() { ::shutdown(fd_, SHUT_WR); }
    bool answer_waiting(std::chrono::milliseconds wait) {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
    }
    // The whole answer, head and body; empty when none came.
    std::string whole_answer() {
        std::string whole;
        char block[4096];
        for (ssize_t got; (got = ::recv(fd_, block, sizeof block, 0)) > 0;)
            whole.append(block, static_cast<std::size_t>(got));
        return whole;
    }
    // The answer's body; empty when none came.
    std::string answer() {
        const std::string whole = whole_answer();
        const auto body = whole.find("\r\n\r\n");
        return body == std::string::npos ? std::string() : whole.substr(body + 4);
    }
    // True once the host has closed this connection (within `wait`), having answered nothing.
    bool closed_unanswered(std::chrono::milliseconds wait) {
        if (!answer_waiting(wait)) return false;
        char byte;
        const ssize_t got = ::recv(fd_, &byte, 1, MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);  // a reset, too
    }

private:
    int fd_;
    bool connected_ = false;
};

// The head of a call: JSON arguments as the body, or (with `raw_arguments`) a raw body.
std::string call_head(const std::string& command, std::optional<Json> raw_arguments, const std::string& length) {
    std::string text = "POST /ipc/" + command + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (raw_arguments)
        text += "Content-Type: application/octet-stream\r\nKelo-Arguments: " +
                net::encode_query_component(raw_arguments->dump()) + "\r\n";
    else text += "Content-Type: application/json\r\n";
    return text + (length == "chunked" ? "Transfer-Encoding: chunked" : "Content-Length: " + length) + "\r\n\r\n";
}

Json refusal(std::string text) { return Json{{"ok", false}, {"error", std::move(text)}}; }

TEST(TestHostBody, ABodyDeclaredOverTheBridgesLimitIsRefusedBeforeAByteOfItIsRead) {
    struct Case {
        const char* label;
        const char* command;
        std::optional<Json> raw_arguments;
        std::uint64_t declared;
        std::string refusal;
    };
    const Case cases[] = {
        {"JSON arguments", "select_version", std::nullopt, core::max_json_body + 1, "command arguments too large"},
        {"a file with no lower limit of its command", "import_modpack", Json{{"fileName", "p.mrpack"}},
         core::max_raw_body + 1, core::body_too_large_text(true)},
    };
    BodyHost h;
    for (const auto& c : cases) {
        RawClient client(h.port());
        ASSERT_TRUE(client.send(call_head(c.command, c.raw_arguments, std::to_string(c.declared)))) << c.label;
        const std::string answer = client.answer();
        ASSERT_FALSE(answer.empty()) << c.label << ": no answer before the body";
        EXPECT_EQ(Json::parse(answer), refusal(c.refusal)) << c.label;
    }
}

// Sent in chunks without a declared length, the body is refused once it passes the limit: the
// answer comes while the client is still sending.
TEST(TestHostBody, ABodyThatKeepsComingIsRefusedOnceItPassesTheLimit) {
    BodyHost h;
    RawClient client(h.port());
    ASSERT_TRUE(client.send(call_head("select_version", std::nullopt, "chunked")));
    const std::string filler(std::size_t{1} << 20, ' ');
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", filler.size() + 7);
    ASSERT_TRUE(client.send(std::string(size) + "{\"id\":\"" + filler + "\r\n"));
    std::uint64_t sent = filler.size();
    std::snprintf(size, sizeof size, "%zx\r\n", filler.size());
    const std::string chunk = std::string(size) + filler + "\r\n";
    while (sent <= 2 * core::max_json_body && !client.answer_waiting(0ms)) {
        if (!client.send(chunk)) break;  // the host closed its side
        sent += filler.size();
    }
    ASSERT_LE(sent, 2 * core::max_json_body) << "the host read on past the limit";
    EXPECT_EQ(Json::parse(client.answer()), refusal("command arguments too large"));
}

// The connection ends with 18 of 1000 declared bytes sent: a whole JSON object, yet not the
// whole body. Nothing runs.
TEST(TestHostBody, ABodyCutShortRunsNothing) {
    BodyHost h;
    const Json selected_before = h.selected();
    {
        RawClient client(h.port());
        const std::string sent = R"({"id":"cut-short"})";
        ASSERT_TRUE(client.send(call_head("select_version", std::nullopt, "1000") + sent));
        client.end_sending();
        const std::string answer = client.answer();
        if (!answer.empty()) {
            EXPECT_EQ(Json::parse(answer)["ok"], false) << answer;
        }
    }
    EXPECT_EQ(h.selected(), selected_before);

    const Json started = call_ipc(h.port(), "start_modpack_upload", R"({"fileName":"p.mrpack","fileSize":10})");
    ASSERT_EQ(started["ok"], true) << started.dump();
    const Json arguments = {{"uploadId", started["value"]}, {"offset", 0}};
    {
        RawClient client(h.port());
        ASSERT_TRUE(client.send(call_head("append_modpack_upload", arguments, "10") + "1234"));
        client.end_sending();
        (void)client.answer();
    }
    // The four bytes that came were not appended: the upload still starts at byte 0.
    EXPECT_EQ(call_ipc(h.port(), "append_modpack_upload", "1234", "application/octet-stream",
                       {{"Kelo-Arguments", net::encode_query_component(arguments.dump())}}),
              Json({{"ok", true}, {"value", 4}}));
}

// A chunked body is framed as a browser frames one, or refused with 400 before the command
// runs: a chunk whose data is not followed by CRLF at its declared size is not taken as whole.
TEST(TestHostBody, AChunkedBodyThatIsNotFramedStrictlyIsRefusedAndRunsNothing) {
    struct Case {
        const char* label;
        std::string body;
        std::optional<std::uint64_t> appended;  // none: refused with 400
    };
    const Case cases[] = {
        {"a chunk longer than its size", "3\r\nabcdef\r\n0\r\n\r\n", std::nullopt},
        {"a chunk shorter than its size", "3\r\nab\r\n0\r\n\r\n", std::nullopt},
        {"a bare LF after the data", "3\r\nabc\n0\r\n\r\n", std::nullopt},
        {"a bare LF after the size", "3\nabc\r\n0\r\n\r\n", std::nullopt},
        {"no size", "\r\nabc\r\n0\r\n\r\n", std::nullopt},
        {"a size that is not hex", "g\r\nabc\r\n0\r\n\r\n", std::nullopt},
        {"a size with a sign", "+3\r\nabc\r\n0\r\n\r\n", std::nullopt},
        {"a size with 0x", "0x3\r\nabc\r\n0\r\n\r\n", std::nullopt},
        {"a size after a blank", " 3\r\nabc\r\n0\r\n\r\n", std::nullopt},
        {"a size before a blank", "3 \r\nabc\r\n0\r\n\r\n", std::nullopt},
        {"a size past 64 bits", "10000000000000003\r\nabc\r\n0\r\n\r\n", std::nullopt},
        {"a trailer with a bare LF", "3\r\nabc\r\n0\r\nX-Sum: 1\n\r\n", std::nullopt},
        {"one chunk", "3\r\nabc\r\n0\r\n\r\n", 3},
        {"two chunks, hex in upper case", "A\r\n0123456789\r\n2\r\nab\r\n0\r\n\r\n", 12},
        {"an extension and a trailer", "3;name=value\r\nabc\r\n0\r\nX-Sum: 1\r\n\r\n", 3},
        {"leading zeros", "0003\r\nabc\r\n000\r\n\r\n", 3},
    };
    BodyHost h;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Json started = call_ipc(h.port(), "start_modpack_upload", R"({"fileName":"p.mrpack","fileSize":64})");
        ASSERT_EQ(started["ok"], true) << started.dump();
        const Json arguments = {{"uploadId", started["value"]}, {"offset", 0}};
        RawClient client(h.port());
        ASSERT_TRUE(client.send(call_head("append_modpack_upload", arguments, "chunked") + c.body));
        const std::string answer = client.whole_answer();
        if (c.appended) {
            ASSERT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer;
            EXPECT_EQ(Json::parse(answer.substr(answer.find("\r\n\r\n") + 4)),
                      Json({{"ok", true}, {"value", *c.appended}}));
            continue;
        }
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 ")) << answer;
        // Nothing of the body was appended: the upload still starts at byte 0.
        EXPECT_EQ(call_ipc(h.port(), "append_modpack_upload", "1234", "application/octet-stream",
                           {{"Kelo-Arguments", net::encode_query_component(arguments.dump())}}),
                  Json({{"ok", true}, {"value", 4}}));
    }
}

// More slow connections than a fixed pool of the machine's threads would hold, sending a byte
// every half second: half their head, half their body after a whole head. A call still answers
// at once; each slow one is closed once its time is up, a slow head unanswered and a slow body
// refused, and none runs.
TEST(TestHostBody, SlowConnectionsNeitherHoldUpOtherCallsNorStayOpen) {
    BodyHost h;
    const Json selected_before = h.selected();
    constexpr int kSlow = 40;
    const std::string arguments = R"({"id":"slowloris")" + std::string(100, ' ') + "}";
    const std::string head = call_head("select_version", std::nullopt, std::to_string(arguments.size()));
    struct Slow {
        std::unique_ptr<RawClient> client;
        std::string bytes;  // what it sends a byte at a time
    };
    std::vector<Slow> slow;
    for (int i = 0; i < kSlow; ++i) {
        const bool slow_body = i % 2 == 1;
        slow.push_back({std::make_unique<RawClient>(h.port()), slow_body ? arguments : head + arguments});
        if (slow_body) {
            ASSERT_TRUE(slow.back().client->send(head));
        }
    }
    std::atomic<bool> trickling{true};
    std::jthread trickle([&] {
        for (std::size_t at = 0; trickling && at < arguments.size(); ++at) {
            for (auto& connection : slow) (void)connection.client->send(connection.bytes.substr(at, 1));
            std::this_thread::sleep_for(500ms);
        }
    });
    // The answer is waited for past the slow ones' time; that they were all still open when it
    // came says it did not wait for them. Where the host itself cannot run for that long (a
    // loaded machine under the sanitizers), their closing comes first and the test fails.
    httplib::Client client("127.0.0.1", h.port());
    client.set_read_timeout(4 * kHeadTime);
    const auto answer = client.Post("/ipc/get_launcher_state", "{}", "application/json");
    ASSERT_TRUE(answer) << "no answer while slow connections were open";
    EXPECT_EQ(Json::parse(answer->body)["ok"], true);
    for (std::size_t i = 0; i < slow.size(); ++i)
        EXPECT_FALSE(slow[i].client->answer_waiting(0ms)) << "answered only once they were closed, connection " << i;
    for (std::size_t i = 0; i < slow.size(); ++i) {
        RawClient& connection = *slow[i].client;
        if (i % 2 == 0) {
            EXPECT_TRUE(connection.closed_unanswered(3 * kHeadTime)) << "a slow head, connection " << i;
            continue;
        }
        ASSERT_TRUE(connection.answer_waiting(3 * kHeadTime)) << "a slow body, connection " << i;
        EXPECT_EQ(Json::parse(connection.answer()), refusal("cannot read the command: its body did not arrive whole"))
            << "a slow body, connection " << i;
    }
    trickling = false;
    trickle.join();
    EXPECT_EQ(h.selected(), selected_before);
}

// Empty is no arguments; blanks are neither an object nor empty, for every command.
TEST(TestHostBody, ABlankBodyIsRefusedAndAnEmptyOneIsNoArguments) {
    BodyHost h;
    const Json not_an_object = refusal("Invalid command arguments: a JSON object is expected");
    for (const char* command : {"get_launcher_state", "select_version"})
        EXPECT_EQ(call_ipc(h.port(), command, " \n"), not_an_object) << command;
    EXPECT_EQ(call_ipc(h.port(), "get_launcher_state", "")["ok"], true);
    EXPECT_EQ(call_ipc(h.port(), "select_version", "{} {}"), not_an_object);
}

}  // namespace
}  // namespace kelo::testhost
