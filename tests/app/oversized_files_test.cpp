// The test host program over a data folder where a file the launcher reads whole is 1 GiB (a
// sparse file): set-up and the command that reads it treat it as a file that cannot be read,
// and the host's peak memory stays far below the file's size, since no byte of it is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/json.h"
#include "support/fixture_server.h"
#include "support/peak_memory.h"
#include "support/run_zip.h"
#include "support/temp_dir.h"
#include "test_host_process.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kHugeFile = std::uint64_t{1} << 30;
// The host's own peak is about 140 MiB under the sanitizers; reading any of the files whole
// would take it past 1 GiB.
constexpr std::uint64_t kPeakLimit = std::uint64_t{384} << 20;

// What is left of the huge file once the host has met it.
enum class Left {
    in_place,    // untouched at its name
    kept_aside,  // renamed to <name>.unreadable-<seconds>
};

struct OversizedCase {
    const char* file;  // below the data folder
    const char* command;
    Json args;
    Left left;
};

void make_huge(const fs::path& path) {
    fs::create_directories(path.parent_path());
    test::write_file(path, "");
    fs::resize_file(path, kHugeFile);
}

bool kept_aside_whole(const fs::path& path) {
    const std::string prefix = path.filename().string() + ".unreadable-";
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().starts_with(prefix) && entry.file_size() == kHugeFile) return true;
    return false;
}

TEST(OversizedFiles, AFileReadWholeThatIsAGigabyteIsNotReadAndMemoryStaysLow) {
    const Json box = {{"instanceId", "box"}};
    const OversizedCase cases[] = {
        {"launcher_state.json", "get_launcher_state", Json::object(), Left::kept_aside},
        {"instances/box/options.txt", "get_launcher_state", Json::object(), Left::in_place},
        {"instances/box/servers.dat", "get_launcher_state", Json::object(), Left::in_place},
        {"instances/box/instance.json", "get_versions", Json::object(), Left::in_place},
        {"instances/box/instance.json", "get_instance_metadata", box, Left::in_place},
        {"instances/box/.kelo/content.json", "list_installed_content", box, Left::in_place},
        {"instances/box/.kelo/content.json", "verify_and_repair_content", Json::object(), Left::in_place},
        {"versions/v1/v1.json", "get_versions", Json::object(), Left::in_place},
        {"version_manifest.json", "get_versions", Json::object(), Left::in_place},
        {"wardrobe.json", "get_wardrobe", Json::object(), Left::kept_aside},
        {"playtime.json", "get_playtime_summary", Json::object(), Left::in_place},
        {"kelo_account.json", "kelo_get_user", Json::object(), Left::in_place},
        {"kelo.token", "kelo_is_authenticated", Json::object(), Left::in_place},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " read by " + c.command);
        test::TempDir dir;
        test::FixtureServer services;
        test::write_file(dir / "endpoints.json", every_endpoint_at(services.base_url()));
        fs::create_directories(dir / "data/instances/box");
        fs::create_directories(dir / "data/versions/v1");
        const fs::path huge = dir / "data" / c.file;
        make_huge(huge);
        TestHostProcess host(dir / "data", dir / "endpoints.json", dir.path(),
                             {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()}});
        const Json answer = host.answer(c.command, c.args);
        EXPECT_NE(answer.value("error", ""), "no answer");
        EXPECT_LT(test::peak_memory(host.process->id()), kPeakLimit);
        if (c.left == Left::in_place) {
            EXPECT_EQ(fs::file_size(huge), kHugeFile);
        } else {
            EXPECT_TRUE(kept_aside_whole(huge));
            EXPECT_TRUE(!fs::exists(huge) || fs::file_size(huge) < kHugeFile);
        }
    }
}

// servers.dat may be gzip: one that inflates to a gigabyte is left alone as well, and is not
// inflated whole.
TEST(OversizedFiles, AServerListThatInflatesToAGigabyteIsLeftAloneAndNotInflatedWhole) {
    test::TempDir dir;
    test::FixtureServer services;
    test::write_file(dir / "endpoints.json", every_endpoint_at(services.base_url()));
    const std::string gzip = test::gzip_with_run(kHugeFile, '\0');
    test::write_file(dir / "data/instances/box/servers.dat", gzip);

    TestHostProcess host(dir / "data", dir / "endpoints.json", dir.path());
    EXPECT_EQ(host.answer("get_launcher_state")["ok"], true);
    EXPECT_LT(test::peak_memory(host.process->id()), kPeakLimit);
    EXPECT_EQ(test::read_file(dir / "data/instances/box/servers.dat"), gzip);
}

}  // namespace
}  // namespace kelo::app
