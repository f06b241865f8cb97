// The test host program against services whose answers have no end: for every kind of answer a
// command reads, a body without a length far past its limit, and one that declares a huge
// length. The command fails with the text that names what was too large (or, for the version
// list, answers without it), the host's peak memory stays far below the answer's size, and a
// download streamed to a file leaves no staged file behind.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/json.h"
#include "support/fixture_server.h"
#include "support/peak_memory.h"
#include "support/temp_dir.h"
#include "test_host_process.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;
using test::Reply;

// Past every limit a body held in memory has (32 MiB at most).
constexpr std::uint64_t kEndless = std::uint64_t{640} << 20;
// Under the 1 GiB of a file streamed to disk, and more than memory could hold beside the
// host's own under the peak limit.
constexpr std::uint64_t kLargeFile = std::uint64_t{448} << 20;
constexpr std::uint64_t kDeclared = std::uint64_t{64} << 30;
// The host's own peak is about 140 MiB under the sanitizers; holding the answer would take it
// past 580 MiB.
constexpr std::uint64_t kHostPeakLimit = std::uint64_t{384} << 20;

Reply endless_answer(bool declared, bool streamed) {
    Reply reply = Reply::json("");
    reply.generated_bytes = declared ? kDeclared : streamed ? kLargeFile : kEndless;
    reply.chunked = !declared;
    return reply;
}

struct KindCase {
    const char* kind;
    const char* command;
    Json args;
    const char* path;  // the route that answers without end
    // The failure's text for a body past the limit; empty: the command answers ok without the
    // answer (a list it does without), or, for a file within its limit, as it may.
    std::string text;
    bool streamed;  // a file: a body under its 1 GiB limit is taken, on disk
};

// A versions answer whose first version is downloaded from `path`.
Reply versions_answer(const test::FixtureServer& services, const std::string& path) {
    const Json versions = {{"versions", Json::array({{{"id", "v1"},
                                                      {"name", "Big"},
                                                      {"version_number", "1"},
                                                      {"download_url", services.url(path)},
                                                      {"file_name", "big.jar"}}})}};
    return Reply::json(versions.dump());
}

// The host's answer, waited for as long as a loaded machine may take to stream a large file.
Json answer_within(int port, const std::string& command, const Json& args) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::minutes(4));
    auto response = client.Post(("/ipc/" + command).c_str(), args.dump(), "application/json");
    if (!response) return Json{{"ok", false}, {"error", "no answer"}};
    return Json::parse(response->body);
}

TEST(BodyLimits, AnAnswerWithoutEndFailsWithItsLimitsTextAndMemoryStaysLow) {
    const Json search = {
        {"provider", "modrinth"}, {"kind", "mod"}, {"query", "q"}, {"gameVersion", ""}, {"loader", ""}};
    const Json project = {{"provider", "modrinth"}, {"projectId", "P"}};
    const Json versions = {{"provider", "modrinth"}, {"projectId", "P"}, {"gameVersion", ""}, {"loader", ""}};
    const Json content = {{"instanceId", "box"}, {"provider", "modrinth"}, {"projectId", "P"}, {"kind", "mod"}};
    const Json modpack = {{"provider", "modrinth"}, {"projectId", "P"}, {"versionId", nullptr}};
    const KindCase cases[] = {
        {"content search", "content_search", search, "/launcher/content/search",
         "La respuesta de la búsqueda de contenido ocupa más de 8 MiB", false},
        {"content project", "content_project", project, "/launcher/content/project",
         "La respuesta del proyecto ocupa más de 8 MiB", false},
        {"content versions", "content_versions", versions, "/launcher/content/versions",
         "La respuesta de las versiones ocupa más de 32 MiB", false},
        {"loader list",
         "get_loader_mc_versions",
         {{"loader", "fabric"}},
         "/v2/versions/game",
         "La lista de versiones del loader ocupa más de 16 MiB",
         false},
        {"Microsoft sign-in", "start_msa_auth", Json::object(), "/auth/microsoft/device/start",
         "La respuesta del login de Microsoft ocupa más de 1 MiB", false},
        {"launcher configuration", "get_launcher_config", Json::object(), "/launcher/config",
         "La respuesta de la configuracion ocupa más de 1 MiB", false},
        {"version manifest", "get_versions", Json::object(), "/mc/game/version_manifest_v2.json", "", false},
        {"content file", "install_content", content, "/files/big", "El archivo descargado ocupa más de 1 GiB", true},
        {"modpack archive", "install_modpack", modpack, "/files/big", "El archivo del modpack ocupa más de 1 GiB",
         true},
        {"instance file", "download_instance_file", Json::object(), "/files/big",
         "The instance file is larger than 1 GiB", true},
    };
    for (const auto& c : cases) {
        for (const bool declared : {false, true}) {
            SCOPED_TRACE(std::string(c.kind) + (declared ? ", a huge declared length" : ", no length"));
            test::TempDir dir;
            test::FixtureServer services;
            test::write_file(dir / "endpoints.json", every_endpoint_at(services.base_url()));
            test::write_file(dir / "data/instances/box/instance.json",
                             R"({"id":"box","gameVersion":"1.20.1","loader":"fabric"})");
            services.route(c.path, endless_answer(declared, c.streamed));
            services.route("/launcher/content/versions", c.path == std::string("/launcher/content/versions")
                                                             ? endless_answer(declared, c.streamed)
                                                             : versions_answer(services, c.path));
            Json args = c.args;
            if (std::string(c.command) == "download_instance_file")
                args = {{"instanceId", "box"}, {"url", services.url(c.path)}, {"subpath", "mods/big.jar"}};

            TestHostProcess host(dir / "data", dir / "endpoints.json", dir.path());
            const Json answer = answer_within(host.port, c.command, args);
            EXPECT_LT(test::peak_memory(host.process->id()), kHostPeakLimit);
            ASSERT_NE(answer.value("error", ""), "no answer");
            if (c.streamed && !declared) {
                // Within its limit: taken or refused as a file (no zip), never held.
            } else if (c.text.empty()) {
                EXPECT_EQ(answer["ok"], true) << answer.dump();
            } else {
                EXPECT_EQ(answer["ok"], false);
                EXPECT_EQ(answer.value("error", ""), c.text);
            }
            EXPECT_TRUE(test::temporary_files_below(dir / "data").empty());
        }
    }
}

}  // namespace
}  // namespace kelo::app
