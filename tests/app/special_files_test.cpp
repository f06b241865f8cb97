// The test host program over a data folder where a file the launcher reads whole is a FIFO, a
// folder or a link to a device: every command answers, and nothing waits on the special file.
// The client's read time-out is the harness's guard against a hang, not a measure.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/json.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"
#include "test_host_process.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;

enum class Special { fifo, folder, device_link };

void make_special(const fs::path& path, Special kind) {
    fs::create_directories(path.parent_path());
    switch (kind) {
        case Special::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; break;
        case Special::folder: fs::create_directories(path); break;
        case Special::device_link: fs::create_symlink("/dev/zero", path); break;
    }
}

struct SpecialFileCase {
    const char* file;  // below the data folder
    const char* command;
    Json args;
    // The start of the command's failure text; none when it may answer either way.
    const char* refused_with = nullptr;
};

// The command's whole answer, or "no answer" when none came before the harness gave up.
Json special_answer(int port, const std::string& command, const Json& args) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(60));
    auto response = client.Post(("/ipc/" + command).c_str(), args.dump(), "application/json");
    if (!response) return Json("no answer");
    return Json::parse(response->body);
}

TEST(SpecialFiles, EveryCommandAnswersWhereAFileReadWholeIsNotARegularFile) {
    const SpecialFileCase cases[] = {
        {"profiles.json", "get_profiles", Json::object()},
        {"profiles.json", "add_offline_profile", {{"username", "Steve"}}, "No se pudo leer el archivo de perfiles: "},
        {"profiles.key",
         "add_offline_profile",
         {{"username", "Steve"}},
         "No se pudo leer la clave de los perfiles: "},
        {"profiles.json.unreadable-1700000000", "get_profiles", Json::object()},
        {"profiles.removed.json", "add_offline_profile", {{"username", "Steve"}}},
        {"profiles.lock", "add_offline_profile", {{"username", "Steve"}}},
        {"wardrobe.json", "get_wardrobe", Json::object()},
        {"wardrobe.lock", "get_wardrobe", Json::object()},
        {"instances/box/.kelo/content.lock",
         "remove_installed_content",
         {{"instanceId", "box"}, {"kind", "mod"}, {"fileName", "a.jar"}}},
        {"launcher_state.json", "get_launcher_state", Json::object()},
        {"kelo.token", "kelo_is_authenticated", Json::object()},
        {"kelo_account.json", "kelo_get_user", Json::object()},
        {"playtime.json", "get_playtime_summary", Json::object()},
        {"instances/box/instance.json", "get_versions", Json::object()},
        {"instances/box/options.txt", "get_launcher_state", Json::object()},
        {"instances/box/servers.dat", "get_launcher_state", Json::object()},
    };
    for (Special kind : {Special::fifo, Special::folder, Special::device_link}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.file) + " as " +
                         (kind == Special::fifo     ? "a FIFO"
                          : kind == Special::folder ? "a folder"
                                                    : "a device link"));
            test::TempDir dir;
            test::FixtureServer services;
            test::write_file(dir / "endpoints.json", every_endpoint_at(services.base_url()));
            fs::create_directories(dir / "data/instances/box");
            make_special(dir / "data" / c.file, kind);
            // No Secret Service: the key lives in profiles.key.
            TestHostProcess host(dir / "data", dir / "endpoints.json", dir.path(),
                                 {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()}});
            const Json answer = special_answer(host.port, c.command, c.args);
            ASSERT_TRUE(answer.is_object()) << c.command << ": " << answer.dump();
            if (c.refused_with) {
                EXPECT_EQ(answer["ok"], false) << answer.dump();
                EXPECT_TRUE(answer.value("error", "").starts_with(c.refused_with)) << answer.dump();
            }
            // The next command is not held up behind the first either.
            EXPECT_TRUE(special_answer(host.port, "get_profiles", Json::object()).is_object());
        }
    }
}

}  // namespace
}  // namespace kelo::app
