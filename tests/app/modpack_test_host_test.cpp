// The modpack commands as the interface sends them, through the loopback test host.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "base/digest.h"
#include "base/json.h"
#include "net/url_encoding.h"
#include "support/modpack_fixtures.h"
#include "support/temp_dir.h"
#include "testhost/test_host.h"

namespace kelo::testhost {
namespace {

namespace fs = std::filesystem;

// Posts a JSON body to /ipc/<command>. The 120 s read timeout leaves room for slow imports. A
// missing response is recorded as a failure and gives a null Json.
Json pack_ipc(int port, const std::string& command, const Json& body) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(120, 0);
    auto response = client.Post(("/ipc/" + command).c_str(), body.dump(), "application/json");
    EXPECT_TRUE(response) << command;
    if (!response) return Json();
    return Json::parse(response->body);
}

// The file's bytes as the whole body, the other arguments in their header.
Json ipc_raw(int port, const std::string& command, const Json& arguments, const std::string& bytes) {
    // Here the arguments travel URL-encoded in the Kelo-Arguments header, and the body is the raw
    // bytes.
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(120, 0);
    auto response =
        client.Post(("/ipc/" + command).c_str(), {{"Kelo-Arguments", net::encode_query_component(arguments.dump())}},
                    bytes, "application/octet-stream");
    EXPECT_TRUE(response) << command;
    if (!response) return Json();
    return Json::parse(response->body);
}

// Sends only the head of a raw call that declares `length` bytes, and reads the answer's body:
// empty when none came (a host that waits for the body first).
std::string answer_to_head(int port, const std::string& command, const Json& arguments, std::uint64_t length) {
    // Built on a plain socket so that a head can be sent without its body, which an HTTP client
    // library would not allow.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // SO_RCVTIMEO makes recv fail after 60 s of silence, which ends the read loop below.
    timeval limit{60, 0};  // a guard against a host that never answers
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string head = "POST /ipc/" + command + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                 "Content-Type: application/octet-stream\r\nKelo-Arguments: " +
                                 net::encode_query_component(arguments.dump()) +
                                 "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
        // MSG_NOSIGNAL keeps a host that has already closed the socket from raising SIGPIPE in the
        // test.
        if (::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
            char block[4096];
            // Reads until the host closes the connection (0) or the timeout or an error makes recv
            // return below 0.
            for (ssize_t got; (got = ::recv(fd, block, sizeof block, 0)) > 0;)
                answer.append(block, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    // The body is everything after the first blank line, and an empty string stands for no answer.
    const auto body = answer.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

Json byte_numbers(const std::string& bytes) {
    Json numbers = Json::array();
    for (unsigned char byte : bytes) numbers.push_back(byte);
    return numbers;
}

// A test host whose content service is the pack server.
struct PackHost {
    // Declared first, so the directory is destroyed last, after the host and the pack server are
    // gone.
    test::TempDir dir;
    test::PackServer service;
    std::unique_ptr<TestHost> host;
    std::jthread serving;

    PackHost() {
        TestHostOptions options;
        options.data_dir = dir / "data";
        options.legacy = {dir / "exe", dir / "work", dir / "home" / ".config", dir / "home"};
        // Total memory is fixed at 16 GiB (16 << 30), so the result does not depend on the
        // machine.
        options.total_memory = [] { return std::optional<std::uint64_t>(std::uint64_t{16} << 30); };
        // Points the content service at the pack server. The overrides are dereferenced without a
        // check.
        options.endpoints = *net::Endpoints::with_overrides(service.endpoint_overrides());
        // Binding first gives the port before serving starts on its own thread.
        auto bound = TestHost::bind(std::move(options));
        EXPECT_TRUE(bound) << bound.error();
        host = std::move(*bound);
        serving = std::jthread([this] { host->setup_and_serve(); });
    }
    ~PackHost() {
        // stop ends setup_and_serve, which lets the join return before any member is destroyed.
        host->stop();
        serving.join();
    }
    int port() const { return host->port(); }
    fs::path instance(const std::string& id) const { return dir / "data" / "instances" / id; }
};

TEST(ModpackTestHost, BothFormatsImportAndInstallThroughTheInterfacesCalls) {
    PackHost h;
    const std::string jar = "jar";
    h.service.put_resolve(
        5, 6,
        test::Reply::json(
            Json{{"download_url", h.service.put_file("m.jar", jar)}, {"file_name", "m.jar"}, {"sha1", sha1_hex(jar)}}
                .dump()));
    // This manifest has no name, so the id "curse" comes from "Curse.zip". Likewise "rinth" comes
    // from "Rinth.mrpack".
    const std::string curse = test::curseforge_zip(
        {{"minecraft", {{"version", "1.20.1"}, {"modLoaders", {{{"id", "forge-47.3.0"}, {"primary", true}}}}}},
         {"files", {{{"projectID", 5}, {"fileID", 6}}}}});
    const std::string modrinth =
        test::mrpack({{"dependencies", {{"minecraft", "1.20.1"}, {"fabric-loader", "0.16.10"}}},
                      {"files", {test::modrinth_file("mods/r.jar", h.service.put_file("r.jar", jar), jar)}}});

    // Every reply is wrapped as {"ok", "value"} on success or {"ok", "error"} on failure.
    EXPECT_EQ(pack_ipc(h.port(), "import_modpack", {{"fileName", "Curse.zip"}, {"fileBytes", byte_numbers(curse)}}),
              Json::parse(R"({"ok":true,"value":"curse"})"));
    EXPECT_EQ(test::read_file(h.instance("curse") / "mods/m.jar"), jar);
    EXPECT_EQ(
        pack_ipc(h.port(), "import_modpack", {{"fileName", "Rinth.mrpack"}, {"fileBytes", byte_numbers(modrinth)}}),
        Json::parse(R"({"ok":true,"value":"rinth"})"));
    EXPECT_EQ(test::read_file(h.instance("rinth") / "mods/r.jar"), jar);

    h.service.put_versions("modrinth", "abc",
                           {{"versions",
                             {{{"id", "1"},
                               {"download_url", h.service.put_file("r.mrpack", modrinth)},
                               {"file_name", "Rinth.mrpack"}}}}});
    // Installing the same pack while "rinth" exists gives the next free id, "rinth-2", which also
    // becomes the selected version.
    EXPECT_EQ(pack_ipc(h.port(), "install_modpack",
                       {{"provider", "modrinth"}, {"projectId", "abc"}, {"versionId", nullptr}}),
              Json::parse(R"({"ok":true,"value":"rinth-2"})"));
    EXPECT_EQ(pack_ipc(h.port(), "get_launcher_state", Json::object())["value"]["selectedVersionId"], "rinth-2");
    // "nope" is not an archive, so the import fails.
    EXPECT_EQ(
        pack_ipc(h.port(), "import_modpack", {{"fileName", "x.zip"}, {"fileBytes", byte_numbers("nope")}})["ok"],
        false);
}

TEST(ModpackTestHost, ImportsAPackSentAsTheRawBody) {
    PackHost h;
    const std::string pack = test::mrpack({{"dependencies", {{"minecraft", "1.20.1"}}}, {"files", Json::array()}});
    EXPECT_EQ(ipc_raw(h.port(), "import_modpack", {{"fileName", "Raw Pack.mrpack"}}, pack),
              Json::parse(R"({"ok":true,"value":"raw-pack"})"));
    EXPECT_TRUE(fs::exists(h.instance("raw-pack")));
    EXPECT_EQ(pack_ipc(h.port(), "get_launcher_state", Json::object())["value"]["selectedVersionId"], "raw-pack");
    EXPECT_EQ(ipc_raw(h.port(), "import_modpack", {{"fileName", "x.zip"}}, "nope")["ok"], false);
}

TEST(ModpackTestHost, ImportsAPackSentInSlicesAsRawBodies) {
    PackHost h;
    // The 5000-byte override makes the archive span several 1000-byte slices.
    const std::string pack = test::mrpack({{"dependencies", {{"minecraft", "1.20.1"}}}, {"files", Json::array()}},
                                          {{"overrides/a.txt", std::string(5000, 'a')}});
    const Json started =
        pack_ipc(h.port(), "start_modpack_upload", {{"fileName", "Sliced Pack.mrpack"}, {"fileSize", pack.size()}});
    ASSERT_EQ(started["ok"], true) << started.dump();
    const Json id = started["value"];
    const std::size_t slice = 1000;
    for (std::size_t offset = 0; offset < pack.size(); offset += slice) {
        const Json sent = ipc_raw(h.port(), "append_modpack_upload", {{"uploadId", id}, {"offset", offset}},
                                  pack.substr(offset, slice));
        // Each append answers with the bytes received so far. For example the slice at offset 1000
        // answers 2000, and the last slice is capped at pack.size().
        ASSERT_EQ(sent, Json({{"ok", true}, {"value", std::min(offset + slice, pack.size())}}));
    }
    EXPECT_EQ(pack_ipc(h.port(), "import_modpack_upload", {{"uploadId", id}}),
              Json::parse(R"({"ok":true,"value":"sliced-pack"})"));
    EXPECT_TRUE(fs::exists(h.instance("sliced-pack") / "a.txt"));
    EXPECT_EQ(pack_ipc(h.port(), "get_launcher_state", Json::object())["value"]["selectedVersionId"], "sliced-pack");
}

// A slice over 16 MiB is refused from the length its head declares, before a byte of it is read,
// and the upload goes on.
TEST(ModpackTestHost, ASliceDeclaredOverItsLimitIsRefusedBeforeItsBodyIsRead) {
    PackHost h;
    const Json id = pack_ipc(h.port(), "start_modpack_upload", {{"fileName", "p.mrpack"}, {"fileSize", 10}})["value"];
    const std::string answer = answer_to_head(h.port(), "append_modpack_upload", {{"uploadId", id}, {"offset", 0}},
                                              std::uint64_t{200} << 20);
    // An empty answer means the host waited for a body that never came, until the 60 s timeout.
    ASSERT_FALSE(answer.empty()) << "no answer before the body";
    EXPECT_EQ(Json::parse(answer), Json({{"ok", false}, {"error", "Una parte del modpack ocupa más de 16 MiB"}}));
    // The refusal does not end the upload: a 4-byte slice at offset 0 is still accepted and
    // answers 4.
    EXPECT_EQ(ipc_raw(h.port(), "append_modpack_upload", {{"uploadId", id}, {"offset", 0}}, "1234"),
              Json({{"ok", true}, {"value", 4}}));
}

bool instance_listed(int port, const std::string& id) {
    const Json versions = pack_ipc(port, "get_versions", Json::object());
    EXPECT_EQ(versions["ok"], true) << versions.dump();
    for (const Json& entry : versions["value"])
        if (entry["id"] == id) return true;
    return false;
}

// The page's Cancel once the last slice is in: the import stops at its next file, and nothing
// of it is left or was ever listed.
TEST(ModpackTestHost, AnImportCancelledMidwayLeavesNothingAndIsNeverListed) {
    PackHost h;
    const std::string jar(64 * 1024, 'j');
    // The held file sends its first 1000 bytes, then stalls until the stalls are released, which
    // keeps the import parked inside its second download.
    test::Reply held{200, jar};
    held.stall_after_bytes = 1000;
    held.stall_in_body = test::stall_until_released();
    h.service.server().route("/files/held.jar", held);
    // The files are downloaded in order: first.jar completes, held.jar stalls, and last.jar must
    // never be requested.
    const std::string pack =
        test::mrpack({{"dependencies", {{"minecraft", "1.20.1"}}},
                      {"files",
                       {test::modrinth_file("mods/first.jar", h.service.put_file("first.jar", jar), jar),
                        test::modrinth_file("mods/held.jar", h.service.server().url("/files/held.jar"), jar),
                        test::modrinth_file("mods/last.jar", h.service.put_file("last.jar", jar), jar)}}},
                     {{"overrides/config/a.txt", "a"}});
    const Json id = pack_ipc(h.port(), "start_modpack_upload",
                             {{"fileName", "Held Pack.mrpack"}, {"fileSize", pack.size()}})["value"];
    ASSERT_EQ(ipc_raw(h.port(), "append_modpack_upload", {{"uploadId", id}, {"offset", 0}}, pack)["ok"], true);
    // Runs on its own thread because the import call blocks while held.jar stalls.
    std::future<Json> imported = std::async(std::launch::async, [&] {
        return pack_ipc(h.port(), "import_modpack_upload", {{"uploadId", id}});
    });
    // Polls every 10 ms for up to 12000 rounds, about 120 s, until the held file has been
    // requested.
    for (int i = 0; i < 12000 && h.service.server().request_count("/files/held.jar") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(h.service.server().request_count("/files/held.jar"), 1u);
    // first.jar on disk proves the import is midway, yet the instance must not be listed.
    ASSERT_TRUE(fs::exists(h.instance("held-pack") / "mods/first.jar"));
    EXPECT_FALSE(instance_listed(h.port(), "held-pack")) << "listed while it is imported";

    // Cancel answers at once, even while the import is still stalled.
    EXPECT_EQ(pack_ipc(h.port(), "cancel_modpack_upload", {{"uploadId", id}}),
              Json::parse(R"({"ok":true,"value":null})"));
    // Releasing the stall lets the import reach its next step, where it sees the cancel.
    h.service.server().release_stalls();
    EXPECT_EQ(imported.get(), Json({{"ok", false}, {"error", "La importación del modpack se canceló"}}));
    EXPECT_EQ(h.service.server().request_count("/files/last.jar"), 0u);
    // Nothing is left under instances, no versions entry is made, and the selection stays null.
    EXPECT_EQ(test::files_below(h.dir / "data" / "instances"), std::vector<fs::path>{});
    EXPECT_FALSE(fs::exists(h.instance("held-pack")));
    EXPECT_FALSE(fs::exists(h.dir / "data" / "versions" / "held-pack"));
    EXPECT_FALSE(instance_listed(h.port(), "held-pack"));
    EXPECT_EQ(pack_ipc(h.port(), "get_launcher_state", Json::object())["value"]["selectedVersionId"], nullptr);
    // Cancelled again, or once more after its end: nothing happens.
    EXPECT_EQ(pack_ipc(h.port(), "cancel_modpack_upload", {{"uploadId", id}})["ok"], true);
    // The repeated cancel also leaves the instances directory empty.
    EXPECT_EQ(test::files_below(h.dir / "data" / "instances"), std::vector<fs::path>{});
}

}  // namespace
}  // namespace kelo::testhost
