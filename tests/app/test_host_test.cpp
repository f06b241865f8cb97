/*
 * Exercises the test host two ways: inside this process, where InProcessHost binds a TestHost over
 * a temporary folder and serves it from a thread of its own, and as the built program, spawned
 * with its stdout piped. Commands go as POSTs to /ipc/<command>, most of them through host_ipc,
 * and the tests compare the parsed answer, `ok` with `value` or `error`. Events are read from the
 * /events stream. The in-process host is bound before its serving thread starts, and it is stopped
 * before that thread is joined.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <future>
#include <sstream>
#include <thread>

#include "base/json.h"
#include "platform/line_reader.h"
#include "platform/process.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"
#include "testhost/test_host.h"

namespace kelo::testhost {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// A missing answer or a status other than 200 records a failure without ending the test. With no
// answer at all, a default Json comes back, so the caller's own expectations still run and fail on
// their own.
Json host_ipc(int port, const std::string& command, const std::string& body) {
    httplib::Client client("127.0.0.1", port);
    auto response = client.Post(("/ipc/" + command).c_str(), body, "application/json");
    EXPECT_TRUE(response) << command;
    if (!response) return Json();
    EXPECT_EQ(response->status, 200);
    return Json::parse(response->body);
}

// A test host in this process, serving from a thread of its own.
struct InProcessHost {
    // Declared before `host` and `serving`: members are destroyed in reverse order, so the folder
    // outlives the host that reads and writes under it.
    TempDir dir;
    std::unique_ptr<TestHost> host;
    std::jthread serving;

    explicit InProcessHost(net::Endpoints endpoints = {}) {
        TestHostOptions options;
        options.endpoints = std::move(endpoints);
        options.data_dir = dir / "data";
        // Every legacy location lies under the temporary folder, so whatever set-up looks for
        // there comes from this test alone.
        options.legacy = {dir / "exe", dir / "work", dir / "home" / ".config", dir / "home"};
        // A fixed 16 << 30 bytes (16 GiB), so the memory figures the host answers do not depend on
        // the machine running the test.
        options.total_memory = [] { return std::optional<std::uint64_t>(std::uint64_t{16} << 30); };
        // Planted before bind so that set-up finds it; RanSetUpBeforeServing checks how set-up
        // rewrote it.
        write_file(dir / "data" / "instances" / "pack" / "options.txt", "lang:en_us\nfov:1\n");
        auto bound = TestHost::bind(std::move(options));
        EXPECT_TRUE(bound) << bound.error();
        host = std::move(*bound);
        // Requests wait in the listening socket's queue until set-up is done.
        serving = std::jthread([this] { host->setup_and_serve(); });
    }
    ~InProcessHost() {
        // stop() comes first so that setup_and_serve returns; joining first would wait on a host
        // that is still serving.
        host->stop();
        serving.join();
    }
    int port() const { return host->port(); }
};

TEST(TestHost, AnswersCommandsAsTheInterfaceWouldReceiveThem) {
    InProcessHost h;
    const Json state = host_ipc(h.port(), "get_launcher_state", "{}");
    EXPECT_EQ(state["ok"], true);
    // Expected with total memory fixed at 16 GiB in the constructor.
    EXPECT_EQ(state["value"]["memoryAmount"], 8192);
    // Pins the number of keys in the state, so an added or lost field shows here.
    EXPECT_EQ(state["value"].size(), 53u);

    EXPECT_EQ(host_ipc(h.port(), "select_version", R"({"id":"pack"})"), Json::parse(R"({"ok":true,"value":null})"));
    // An empty body works like "{}" for a command that takes no arguments.
    EXPECT_EQ(host_ipc(h.port(), "get_launcher_state", "")["value"]["selectedVersionId"], "pack");
    EXPECT_EQ(host_ipc(h.port(), "select_version", R"({"id":"a/b"})"),
              Json::parse(R"({"ok":false,"error":"Invalid identifier"})"));
    EXPECT_EQ(host_ipc(h.port(), "select_profile", "{}")["error"],
              "invalid args `id` for command `select_profile`: command select_profile missing required key id");
    EXPECT_EQ(host_ipc(h.port(), "nope", "{}"), Json::parse(R"({"ok":false,"error":"Command nope not found"})"));
    // %5F decodes to '_', so the name is looked up as is_game_running and answers false.
    EXPECT_EQ(host_ipc(h.port(), "is%5Fgame%5Frunning", "{}"), Json::parse(R"({"ok":true,"value":false})"));
    // The name is decoded before lookup: %3A and %7C become ':' and '|', and the error names the
    // decoded command.
    EXPECT_EQ(host_ipc(h.port(), "plugin%3Awindow%7Cminimize", "{}")["error"],
              "Command plugin:window|minimize not found");
    EXPECT_EQ(host_ipc(h.port(), "delete_instance", R"({"versionId":"pack"})")["ok"], true);
    // The whole instance folder goes, including the options.txt the constructor planted.
    EXPECT_FALSE(fs::exists(h.dir / "data" / "instances" / "pack"));
}

TEST(TestHost, AnswersTheContentCacheAndScreenshotCommands) {
    InProcessHost h;
    const fs::path data = h.dir / "data";
    write_file(data / "instances" / "pack" / "instance.json", R"({"inheritsFrom":"1.20.1","loader":"quilt"})");
    write_file(data / "instances" / "pack" / "config" / "a.toml", "a");
    write_file(data / "kelo_objects" / "ab" / "obj", "0123456789");
    write_file(data / "screenshots" / "a.png", "png");
    // loader_version comes back empty because instance.json gives none.
    EXPECT_EQ(host_ipc(h.port(), "get_instance_metadata", R"({"instanceId":"pack"})")["value"],
              Json::parse(R"({"game_version":"1.20.1","id":"pack","loader":"quilt","loader_version":""})"));
    // The config file written above does not count as installed content.
    EXPECT_EQ(host_ipc(h.port(), "list_installed_content", R"({"instanceId":"pack"})")["value"], Json::array());
    EXPECT_EQ(host_ipc(h.port(), "verify_and_repair_content", "{}")["value"],
              Json::parse(R"({"checked":0,"repaired":0})"));
    // The ten bytes of "0123456789" under kelo_objects.
    EXPECT_EQ(host_ipc(h.port(), "get_storage_usage", "{}")["value"]["cacheBytes"], 10);
    // The three bytes "png" encode as the four base64 characters "cG5n".
    EXPECT_EQ(host_ipc(h.port(), "list_screenshots", "{}")["value"][0]["dataUrl"], "data:image/png;base64,cG5n");
    // Clearing answers with the bytes it freed: the same 10 counted above.
    EXPECT_EQ(host_ipc(h.port(), "clear_content_cache", "{}")["value"], 10);
    EXPECT_EQ(host_ipc(h.port(), "delete_instance_file", R"({"instanceId":"pack","subpath":"config/a.toml"})")["ok"],
              true);
    EXPECT_FALSE(fs::exists(data / "instances" / "pack" / "config" / "a.toml"));
    // A zip subpath that climbs out with ".." is refused.
    EXPECT_EQ(host_ipc(h.port(), "read_instance_zip_entry",
                       R"({"instanceId":"pack","zipSubpath":"../x","entryPath":"a"})")["error"],
              "Invalid zip_subpath");
    // An absolute subpath counts as directory traversal too.
    EXPECT_EQ(host_ipc(h.port(), "download_instance_file",
                       R"({"instanceId":"pack","url":"http://127.0.0.1:1/","subpath":"/x"})")["error"],
              "Invalid subpath (directory traversal forbidden)");
    // The error text is in Spanish, as the page shows it.
    EXPECT_EQ(host_ipc(h.port(), "install_content",
                       R"({"instanceId":"pack","provider":"m","projectId":"p","kind":"modpack"})")["error"],
              "Tipo de contenido no instalable: modpack");
}

// The page's availability probe reaches a loopback `api` fixture, and nothing else.
TEST(TestHost, ForwardsTheServiceProbeToALoopbackApiEndpoint) {
    // One route answers, and one fails with 503, so the test can see that both the status and the
    // body are passed through.
    test::FixtureServer service;
    service.route("/api/launcher/config", test::Reply::json(R"({"ads":false})"));
    service.route("/down/launcher/config", test::Reply::text("unavailable", 503));
    struct Case {
        std::string api;
        int status;
        std::string body;
    };
    // Answering fixture, failing fixture, a loopback port with nothing listening (502, empty body)
    // and a host off the machine (404, empty body).
    const std::vector<Case> cases = {
        {service.url("/api"), 200, R"({"ads":false})"},
        {service.url("/down"), 503, "unavailable"},
        {"http://127.0.0.1:1", 502, ""},
        {"https://api.example.com", 404, ""},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh host whose only override is `api`.
        auto endpoints = net::Endpoints::with_overrides(Json{{"api", c.api}}.dump());
        ASSERT_TRUE(endpoints) << endpoints.error();
        InProcessHost h(std::move(*endpoints));
        httplib::Client client("127.0.0.1", h.port());
        auto response = client.Get("/api/launcher/config");
        ASSERT_TRUE(response) << c.api;
        EXPECT_EQ(response->status, c.status) << c.api;
        EXPECT_EQ(response->body, c.body) << c.api;
    }
    // Only the first case reaches this path: the /down case asks another one, and the last two
    // never reach the fixture.
    EXPECT_EQ(service.request_count("/api/launcher/config"), 1u);
}

TEST(TestHost, RanSetUpBeforeServing) {
    InProcessHost h;
    // The first answer already sees set-up's effects, since requests wait in the socket's queue
    // until set-up is done.
    EXPECT_EQ(host_ipc(h.port(), "is_game_running", "{}")["value"], false);
    EXPECT_TRUE(fs::exists(h.dir / "data" / "launcher_state.json"));
    EXPECT_TRUE(fs::exists(h.dir / "data" / ".migration_completed"));
    // The planted lang:en_us is replaced by lang:es_ec, which now follows fov:1, and lines for
    // guiScale and music volume are added.
    EXPECT_EQ(read_file(h.dir / "data" / "instances" / "pack" / "options.txt"),
              "fov:1\nlang:es_ec\nguiScale:2\nsoundCategory_music:0\n");
    EXPECT_TRUE(fs::exists(h.dir / "data" / "instances" / "pack" / "servers.dat"));
}

TEST(TestHost, StreamsEventsAsServerSentEvents) {
    InProcessHost h;
    std::string received;
    std::promise<void> connected;
    std::jthread reader([&] {
        httplib::Client client("127.0.0.1", h.port());
        client.Get(
            "/events",
            [&](const httplib::Response& response) {
                // Checked in the header callback, before any event bytes arrive.
                EXPECT_EQ(response.get_header_value("Content-Type"), "text/event-stream");
                connected.set_value();  // the host subscribed this reader before answering
                return true;
            },
            [&](const char* data, std::size_t length) {
                received.append(data, length);
                // Returning false ends the Get. Before "second" arrives, find gives npos, and the
                // search for "\n\n" from npos is npos too, so reading goes on until the blank line
                // that closes the second event.
                return received.find("\n\n", received.find("second")) == std::string::npos;
            });
    });
    // Emitting before the reader is subscribed would lose the events, so emit waits for the header
    // callback.
    connected.get_future().wait();
    // A null detail is written as null, and the expected text keeps the keys in the order given.
    h.host->events().emit("launch-progress", Json{{"status", "first"}, {"progress", 0.5}, {"detail", nullptr}});
    h.host->events().emit("minecraft-log", Json("second"));
    reader.join();
    EXPECT_EQ(received,
              "event: launch-progress\ndata: {\"status\":\"first\",\"progress\":0.5,\"detail\":null}\n\n"
              "event: minecraft-log\ndata: \"second\"\n\n");
}

// Whether /proc says the process ignores SIGPIPE.
bool ignores_sigpipe(pid_t pid) {
    // In /proc/<pid>/status, SigIgn is a hexadecimal mask in which bit n-1 stands for signal n.
    std::istringstream status(read_file(fs::path("/proc") / std::to_string(pid) / "status"));
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigIgn:")) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGPIPE - 1)) & 1;
    // A status without a SigIgn line counts as not ignoring.
    return false;
}

TEST(TestHostProgram, PrintsItsPortFirstAndServesUntilTerminated) {
    TempDir dir;
    // A config file in the legacy home, so set-up migrates it and prints a line after the port
    // line.
    write_file(dir / "home" / ".vorn" / "playtime.json", "[]");
    platform::Command command;
    command.program = KELO_TESTHOST_PATH;
    command.args = {"--data-dir", (dir / "data").string(), "--port", "0"};
    command.working_dir = dir.path();
    command.set_env("HOME", (dir / "home").string()).unset_env("XDG_CONFIG_HOME");
    command.stdout_mode = platform::Stdio::pipe;
    auto process = platform::spawn(command);
    ASSERT_TRUE(process) << process.error();
    platform::LineReader lines(process->take_stdout());

    const auto first = lines.next_line();
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->starts_with("listening on 127.0.0.1:")) << *first;
    // "--port 0" lets the program pick its port, and the line it prints is the only way to learn
    // which.
    const int port = std::stoi(first->substr(std::string_view("listening on 127.0.0.1:").size()));
    EXPECT_GT(port, 0);
    // The migration message comes second, so the port line is printed before set-up's own output.
    EXPECT_EQ(lines.next_line(), "[MIGRATION] Migrated config file: playtime.json");

    httplib::Client client("127.0.0.1", port);
    auto response = client.Post("/ipc/get_launcher_state", "{}", "application/json");
    ASSERT_TRUE(response);
    EXPECT_TRUE(Json::parse(response->body)["ok"]);
    // The migrated file is copied byte for byte into the data folder.
    EXPECT_EQ(read_file(dir / "data" / "playtime.json"), "[]");
    // Ignoring SIGPIPE keeps a write to a socket the client already closed from ending the
    // process.
    EXPECT_TRUE(ignores_sigpipe(process->id()));
    // The process keeps its own name: ps, top and pkill show it as the program it is.
    EXPECT_EQ(read_file(fs::path("/proc") / std::to_string(process->id()) / "comm"), "kelo-testhost\n");

    ::kill(process->id(), SIGTERM);
    auto code = process->wait();
    ASSERT_TRUE(code);
    // Exit code 0 after SIGTERM: the program stops cleanly rather than dying by the signal.
    EXPECT_EQ(*code, 0);
}

TEST(TestHostProgram, RefusesAMissingDataFolderArgument) {
    platform::Command command;
    command.program = KELO_TESTHOST_PATH;
    command.args = {"--port", "0"};
    // The usage message is discarded; only the exit code is checked.
    command.stderr_mode = platform::Stdio::null;
    auto process = platform::spawn(command);
    ASSERT_TRUE(process);
    // value_or(-1) keeps a failed wait from ever matching 2.
    EXPECT_EQ(process->wait().value_or(-1), 2);
}

}  // namespace
}  // namespace kelo::testhost
