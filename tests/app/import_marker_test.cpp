// The name of the launcher's import marker through the test host program: no command writes
// it into an instance, and an instance holding anything of that name that the launcher did not
// write is listed and still there, with its worlds, after the next start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "core/import_marker.h"
#include "platform/process.h"
#include "platform/process_identity.h"
#include "support/fixture_server.h"
#include "support/modpack_fixtures.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "test_host_process.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;

// In the language of each command's other texts.
constexpr std::string_view kRefused = "The name .kelo-importing is kept for the launcher's own use";
constexpr std::string_view kRefusedInSpanish = "El nombre .kelo-importing está reservado para el propio launcher";

struct MarkerHost : TestHostProcess {
    using TestHostProcess::TestHostProcess;

    std::vector<std::string> listed_instances() const {
        std::vector<std::string> ids;
        const Json versions = answer("get_versions");
        for (const auto& entry : versions["value"])
            if (entry["type"] == "instance") ids.push_back(entry["id"].get<std::string>());
        return ids;
    }
};

struct Data {
    test::TempDir dir;
    test::FixtureServer files;
    fs::path data = dir / "data";
    fs::path world = dir / "data/instances/world";

    Data() {
        test::write_file(dir / "endpoints.json", every_endpoint_at(files.base_url()));
        test::write_file(world / "instance.json", R"({"id":"world","inheritsFrom":"1.20.1"})");
        test::write_file(world / "saves/w/level.dat", "level");
        test::write_file(data / "versions/world/world.json", R"({"id":"world","inheritsFrom":"1.20.1"})");
    }
    MarkerHost start() const { return MarkerHost(data, dir / "endpoints.json", dir.path()); }
};

TEST(ImportMarker, NoCommandWritesItsName) {
    Data d;
    d.files.route("/marker", test::Reply::text("kelo-importing world 0123456789abcdef\n"));
    test::ZipBuilder zip;
    zip.file(".kelo-importing", "kelo-importing world 0123456789abcdef\n").file("./.kelo-importing/x", "x");
    zip.write(d.world / "saves/pack.zip");
    struct Case {
        std::string command;
        Json args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"download_instance_file",
         {{"instanceId", "world"}, {"url", d.files.url("/marker")}, {"subpath", ".kelo-importing"}},
         std::string(kRefused)},
        {"download_instance_file",
         {{"instanceId", "world"}, {"url", d.files.url("/marker")}, {"subpath", "./.kelo-importing/x"}},
         std::string(kRefused)},
        {"extract_instance_zip_folder",
         {{"instanceId", "world"}, {"zipSubpath", "saves/pack.zip"}, {"folderPrefix", ""}, {"destSubpath", ""}},
         "No se pudieron extraer archivos: .kelo-importing: " + std::string(kRefusedInSpanish) +
             "; ./.kelo-importing/x: " + std::string(kRefusedInSpanish)},
    };
    {
        MarkerHost run = d.start();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command + " " + c.args.dump());
            EXPECT_EQ(run.answer(c.command, c.args), (Json{{"ok", false}, {"error", c.error}}));
            EXPECT_FALSE(fs::exists(fs::symlink_status(d.world / ".kelo-importing")));
            EXPECT_EQ(run.listed_instances(), std::vector<std::string>{"world"});
        }
    }
    MarkerHost next = d.start();
    EXPECT_EQ(next.listed_instances(), std::vector<std::string>{"world"});
    EXPECT_EQ(test::read_file(d.world / "saves/w/level.dat"), "level");
}

TEST(ImportMarker, APackThatHoldsItsNameIsRefused) {
    Data d;
    const std::string pack =
        test::mrpack({{"dependencies", {{"minecraft", "1.20.1"}}}, {"name", "Planted"}},
                     {{"overrides/.kelo-importing", "kelo-importing planted 0123456789abcdef\n"}});
    Json numbers = Json::array();
    for (unsigned char byte : pack) numbers.push_back(byte);
    MarkerHost run = d.start();
    const Json refused = run.answer("import_modpack", {{"fileName", "Planted.mrpack"}, {"fileBytes", numbers}});
    EXPECT_EQ(refused["ok"], false);
    EXPECT_EQ(refused["error"], kRefusedInSpanish) << refused.dump();
    EXPECT_FALSE(fs::exists(d.data / "instances/planted"));
}

// Anything of the marker's name that the launcher did not write: the instance stays listed, and
// the next start keeps it with its worlds and its version folder.
TEST(ImportMarker, OnlyTheLaunchersOwnMarkerHidesAndRemovesAnInstance) {
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> planted = {
        {"an empty file", [](const fs::path& m) { test::write_file(m, ""); }},
        {"a folder", [](const fs::path& m) { fs::create_directories(m); }},
        {"a dangling link", [](const fs::path& m) { fs::create_symlink("nowhere", m); }},
    };
    for (const auto& [name, plant] : planted) {
        SCOPED_TRACE(name);
        Data d;
        plant(d.world / ".kelo-importing");
        {
            MarkerHost run = d.start();
            EXPECT_EQ(run.listed_instances(), std::vector<std::string>{"world"});
        }
        MarkerHost next = d.start();
        EXPECT_EQ(next.listed_instances(), std::vector<std::string>{"world"});
        EXPECT_EQ(test::read_file(d.world / "saves/w/level.dat"), "level");
        EXPECT_TRUE(fs::exists(d.data / "versions/world/world.json"));
    }
}

// A marker's modification time set `age` back.
void age_marker(const fs::path& marker, std::chrono::seconds age) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>((std::chrono::system_clock::now() - age).time_since_epoch());
    const timespec times[2] = {{seconds.count(), 0}, {seconds.count(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, marker.c_str(), times, 0), 0);
}

// Where no lock can be had the marker's writer decides: a marker naming a live process of this
// boot hides its instance and keeps it; one naming an ended process of this boot (or a pid now
// another process's) is a killed run's, removed at the next start. Another boot's process (on
// a shared data folder, another machine's import) and a marker naming none are waited out
// until the marker has gone unrefreshed for the stale time. A garbled writer, a FIFO or a link
// is no marker: listed and kept, and nothing waits on it.
TEST(ImportMarker, WhereNoLockCanBeHadTheMarkersWriterDecides) {
    platform::Command sleeper;
    sleeper.program = "/bin/sleep";
    sleeper.args = {"300"};
    auto other = platform::spawn(sleeper);
    ASSERT_TRUE(other) << other.error();
    const auto live = platform::process_identity(static_cast<std::uint64_t>(other->id()));
    ASSERT_TRUE(live);
    const auto line = [](const std::string& writer) {
        return "kelo-importing world 0123456789abcdef " + writer + "\n";
    };
    platform::ProcessIdentity reused = *live;
    reused.start += 1;
    platform::ProcessIdentity other_boot = *live;
    other_boot.boot[0] = other_boot.boot[0] == '0' ? '1' : '0';
    struct Case {
        std::string name;
        std::function<void(const fs::path& marker)> plant;
        bool hidden;
        bool kept;
    };
    const auto text = [](std::string content, std::chrono::seconds age = std::chrono::seconds(0)) {
        return [content, age](const fs::path& m) {
            test::write_file(m, content);
            age_marker(m, age);
        };
    };
    const std::chrono::seconds stale = core::kImportMarkerStale + std::chrono::seconds(1);
    const std::chrono::seconds fresh = core::kImportMarkerStale - std::chrono::seconds(60);
    const std::string no_writer = "kelo-importing world 0123456789abcdef\n";
    const std::vector<Case> cases = {
        {"a live other process", text(line(live->text())), true, true},
        {"a live other process, its marker long unrefreshed", text(line(live->text()), 10 * stale), true, true},
        {"its pid now another process's", text(line(reused.text())), true, false},
        {"another boot's process, refreshed just now", text(line(other_boot.text())), true, true},
        {"another boot's process, refreshed within the stale time", text(line(other_boot.text()), fresh), true, true},
        {"another boot's process, unrefreshed for the stale time", text(line(other_boot.text()), stale), true, false},
        {"no writer, as earlier builds wrote it, refreshed just now", text(no_writer), true, true},
        {"no writer, unrefreshed for the stale time", text(no_writer, stale), true, false},
        {"a garbled writer", text(line("not-a-boot 12 34")), false, true},
        {"a writer with a pid of zero", text(line(live->boot + " 0 " + std::to_string(live->start))), false, true},
        {"a writer cut short", text(line(live->boot + " " + std::to_string(live->pid))), false, true},
        {"a FIFO", [](const fs::path& m) { ASSERT_EQ(::mkfifo(m.c_str(), 0644), 0); }, false, true},
        {"a link to a gone writer's marker",
         [&](const fs::path& m) {
             test::write_file(m.parent_path() / "line", line(reused.text()));
             fs::create_symlink("line", m);
         },
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Data d;
        c.plant(d.world / ".kelo-importing");
        MarkerHost next(d.data, d.dir / "endpoints.json", d.dir.path(), kNoLocks.env());
        EXPECT_EQ(next.listed_instances(), c.hidden ? std::vector<std::string>{} : std::vector<std::string>{"world"});
        EXPECT_EQ(fs::exists(d.world / "saves/w/level.dat"), c.kept);
        EXPECT_EQ(fs::exists(d.data / "versions/world/world.json"), c.kept);
    }
    // Once that process has ended, its marker is a killed run's.
    Data d;
    test::write_file(d.world / ".kelo-importing", line(live->text()));
    ASSERT_TRUE(other->kill());
    ASSERT_TRUE(other->wait());
    MarkerHost next(d.data, d.dir / "endpoints.json", d.dir.path(), kNoLocks.env());
    EXPECT_EQ(next.listed_instances(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(d.world));
    EXPECT_FALSE(fs::exists(d.data / "versions/world"));
}

}  // namespace
}  // namespace kelo::app
