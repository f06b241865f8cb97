// The modpack commands as the interface sends them, through the loopback test host.
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "base/digest.h"
#include "base/json.h"
#include "support/modpack_fixtures.h"
#include "support/temp_dir.h"
#include "testhost/test_host.h"

namespace kelo::testhost {
namespace {

namespace fs = std::filesystem;

Json ipc(int port, const std::string& command, const Json& body) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(120, 0);
    auto response = client.Post(("/ipc/" + command).c_str(), body.dump(), "application/json");
    EXPECT_TRUE(response) << command;
    if (!response) return Json();
    return Json::parse(response->body);
}

// The file's bytes as the whole body, the other arguments in their header.
Json ipc_raw(int port, const std::string& command, const Json& arguments, const std::string& bytes) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(120, 0);
    std::string encoded;
    for (unsigned char c : arguments.dump()) {
        static constexpr char digits[] = "0123456789ABCDEF";
        encoded += {'%', digits[c >> 4], digits[c & 15]};
    }
    auto response =
        client.Post(("/ipc/" + command).c_str(), {{"Kelo-Arguments", encoded}}, bytes, "application/octet-stream");
    EXPECT_TRUE(response) << command;
    if (!response) return Json();
    return Json::parse(response->body);
}

Json byte_numbers(const std::string& bytes) {
    Json numbers = Json::array();
    for (unsigned char byte : bytes) numbers.push_back(byte);
    return numbers;
}

// A test host whose content service is the pack server.
struct PackHost {
    test::TempDir dir;
    test::PackServer service;
    std::unique_ptr<TestHost> host;
    std::jthread serving;

    PackHost() {
        TestHostOptions options;
        options.data_dir = dir / "data";
        options.legacy = {dir / "exe", dir / "work", dir / "home" / ".config", dir / "home"};
        options.total_memory = [] { return std::optional<std::uint64_t>(std::uint64_t{16} << 30); };
        options.endpoints = *net::Endpoints::with_overrides(service.endpoint_overrides());
        auto bound = TestHost::bind(std::move(options));
        EXPECT_TRUE(bound) << bound.error();
        host = std::move(*bound);
        serving = std::jthread([this] { host->setup_and_serve(); });
    }
    ~PackHost() {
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
    const std::string curse = test::curseforge_zip(
        {{"minecraft", {{"version", "1.20.1"}, {"modLoaders", {{{"id", "forge-47.3.0"}, {"primary", true}}}}}},
         {"files", {{{"projectID", 5}, {"fileID", 6}}}}});
    const std::string modrinth =
        test::mrpack({{"dependencies", {{"minecraft", "1.20.1"}, {"fabric-loader", "0.16.10"}}},
                      {"files", {test::modrinth_file("mods/r.jar", h.service.put_file("r.jar", jar), jar)}}});

    EXPECT_EQ(ipc(h.port(), "import_modpack", {{"fileName", "Curse.zip"}, {"fileBytes", byte_numbers(curse)}}),
              Json::parse(R"({"ok":true,"value":"curse"})"));
    EXPECT_EQ(test::read_file(h.instance("curse") / "mods/m.jar"), jar);
    EXPECT_EQ(ipc(h.port(), "import_modpack", {{"fileName", "Rinth.mrpack"}, {"fileBytes", byte_numbers(modrinth)}}),
              Json::parse(R"({"ok":true,"value":"rinth"})"));
    EXPECT_EQ(test::read_file(h.instance("rinth") / "mods/r.jar"), jar);

    h.service.put_versions("modrinth", "abc",
                           {{"versions",
                             {{{"id", "1"},
                               {"download_url", h.service.put_file("r.mrpack", modrinth)},
                               {"file_name", "Rinth.mrpack"}}}}});
    EXPECT_EQ(
        ipc(h.port(), "install_modpack", {{"provider", "modrinth"}, {"projectId", "abc"}, {"versionId", nullptr}}),
        Json::parse(R"({"ok":true,"value":"rinth-2"})"));
    EXPECT_EQ(ipc(h.port(), "get_launcher_state", Json::object())["value"]["selectedVersionId"], "rinth-2");
    EXPECT_EQ(ipc(h.port(), "import_modpack", {{"fileName", "x.zip"}, {"fileBytes", byte_numbers("nope")}})["ok"],
              false);
}

TEST(ModpackTestHost, ImportsAPackSentAsTheRawBody) {
    PackHost h;
    const std::string pack = test::mrpack({{"dependencies", {{"minecraft", "1.20.1"}}}, {"files", Json::array()}});
    EXPECT_EQ(ipc_raw(h.port(), "import_modpack", {{"fileName", "Raw Pack.mrpack"}}, pack),
              Json::parse(R"({"ok":true,"value":"raw-pack"})"));
    EXPECT_TRUE(fs::exists(h.instance("raw-pack")));
    EXPECT_EQ(ipc(h.port(), "get_launcher_state", Json::object())["value"]["selectedVersionId"], "raw-pack");
    EXPECT_EQ(ipc_raw(h.port(), "import_modpack", {{"fileName", "x.zip"}}, "nope")["ok"], false);
}

TEST(ModpackTestHost, ImportsAPackSentInSlicesAsRawBodies) {
    PackHost h;
    const std::string pack = test::mrpack({{"dependencies", {{"minecraft", "1.20.1"}}}, {"files", Json::array()}},
                                          {{"overrides/a.txt", std::string(5000, 'a')}});
    const Json started =
        ipc(h.port(), "start_modpack_upload", {{"fileName", "Sliced Pack.mrpack"}, {"fileSize", pack.size()}});
    ASSERT_EQ(started["ok"], true) << started.dump();
    const Json id = started["value"];
    const std::size_t slice = 1000;
    for (std::size_t offset = 0; offset < pack.size(); offset += slice) {
        const Json sent = ipc_raw(h.port(), "append_modpack_upload", {{"uploadId", id}, {"offset", offset}},
                                  pack.substr(offset, slice));
        ASSERT_EQ(sent, Json({{"ok", true}, {"value", std::min(offset + slice, pack.size())}}));
    }
    EXPECT_EQ(ipc(h.port(), "import_modpack_upload", {{"uploadId", id}}),
              Json::parse(R"({"ok":true,"value":"sliced-pack"})"));
    EXPECT_TRUE(fs::exists(h.instance("sliced-pack") / "a.txt"));
    EXPECT_EQ(ipc(h.port(), "get_launcher_state", Json::object())["value"]["selectedVersionId"], "sliced-pack");
}

}  // namespace
}  // namespace kelo::testhost
