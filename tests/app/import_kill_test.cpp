// A modpack import in the test host program killed with SIGKILL halfway through its files:
// while it runs the instance is not listed, and the next start leaves nothing of it, on a
// local disk, where locks follow NFS's rules, and where no lock is had at all (there the
// marker names its writer, which is gone).
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "net/endpoints.h"
#include "net/url_encoding.h"
#include "platform/line_reader.h"
#include "platform/process.h"
#include "support/fixture_server.h"
#include "support/modpack_fixtures.h"
#include "support/temp_dir.h"
#include "test_host_process.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One run of the test host program over the data folder.
struct KilledImportHost : TestHostProcess {
    using TestHostProcess::TestHostProcess;

    void kill() {
        ASSERT_TRUE(process->kill());
        ASSERT_TRUE(process->wait());
    }

    // The answer's value, or nothing when the command failed or no answer came.
    std::optional<Json> ipc(const std::string& command, const Json& args = Json::object()) const {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(120s);
        auto response = client.Post(("/ipc/" + command).c_str(), args.dump(), "application/json");
        if (!response) return std::nullopt;
        const Json answer = Json::parse(response->body);
        if (!answer["ok"].get<bool>()) return std::nullopt;
        return answer["value"];
    }

    std::vector<std::string> listed_instances() const {
        std::vector<std::string> ids;
        const auto versions = ipc("get_versions");
        EXPECT_TRUE(versions);
        if (versions)
            for (const auto& entry : *versions)
                if (entry["type"] == "instance") ids.push_back(entry["id"].get<std::string>());
        return ids;
    }
};

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST(ImportKill, AnImportKilledHalfwayIsNeverListedAndGoneAfterTheNextStart) {
    for (const LockStandin& standin : {kLocalLocks, kNfsLocks, kNoLocks}) {
        SCOPED_TRACE(standin.name);
        test::TempDir dir;
        const fs::path data = dir / "data";
        test::PackServer service;
        test::write_file(dir / "endpoints.json", every_endpoint_at(service.base_url()));
        const std::string jar(64 * 1024, 'j');
        Json files = Json::array();
        for (const char* name : {"one", "two"})
            files.push_back(test::modrinth_file(std::string("mods/") + name + ".jar",
                                                service.put_file(std::string(name) + ".jar", jar), jar));
        // The third mod's body stops halfway, with its temporary file written in part.
        test::Reply halfway{200, jar};
        halfway.stall_after_bytes = jar.size() / 2;
        halfway.stall_in_body = test::stall_until_released();
        service.server().route("/files/three.jar", halfway);
        files.push_back(test::modrinth_file("mods/three.jar", service.server().url("/files/three.jar"), jar));
        const std::string pack =
            test::mrpack({{"dependencies", {{"minecraft", "1.20.1"}}}, {"name", "Killed"}, {"files", files}});
        Json numbers = Json::array();
        for (unsigned char byte : pack) numbers.push_back(byte);

        {
            KilledImportHost run(data, dir / "endpoints.json", dir.path(), standin.env());
            std::jthread importing([&] {
                (void)run.ipc("import_modpack", {{"fileName", "Killed.mrpack"}, {"fileBytes", numbers}});
            });
            // Ends the program before the import's thread is joined, also when an assertion fails.
            struct KillFirst {
                KilledImportHost& run;
                ~KillFirst() { (void)run.process->kill(); }
            } kill_first{run};
            const fs::path instance = data / "instances" / "killed";
            ASSERT_TRUE(wait_until(
                [&] {
                    std::error_code error;
                    for (const auto& entry : fs::directory_iterator(instance / "mods", error))
                        if (entry.path().filename().string().starts_with("three.jar.")) return true;
                    return false;
                },
                120s));
            EXPECT_TRUE(fs::exists(instance / "instance.json"));
            EXPECT_TRUE(fs::exists(instance / "mods" / "two.jar"));
            EXPECT_EQ(run.listed_instances(), std::vector<std::string>{}) << "listed while its import runs";
            run.kill();
            service.server().release_stalls();
        }
        ASSERT_TRUE(fs::exists(data / "instances" / "killed"));

        KilledImportHost next(data, dir / "endpoints.json", dir.path(), standin.env());
        EXPECT_EQ(next.listed_instances(), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(data / "instances" / "killed"));
        EXPECT_FALSE(fs::exists(data / "versions" / "killed"));
        EXPECT_EQ(test::files_below(data / "instances"), std::vector<fs::path>{});
        EXPECT_EQ(test::temporary_files_below(data), std::vector<fs::path>{});
        next.kill();
    }
}

// Two launchers on one data folder where no lock can be had (a network share without a lock
// daemon): the second one's start finds the first one's import under way, its marker naming a
// process of another boot, as another machine's would, and leaves it alone while the import
// refreshes its marker; the import then finishes and both list the instance.
TEST(ImportKill, AnotherMachinesImportUnderWayIsLeftAloneByASecondStart) {
    test::TempDir dir;
    const fs::path data = dir / "data";
    test::PackServer service;
    test::write_file(dir / "endpoints.json", every_endpoint_at(service.base_url()));
    const std::string jar(64 * 1024, 'j');
    test::Reply held{200, jar};
    held.stall_after_bytes = jar.size() / 2;
    held.stall_in_body = test::stall_until_released();
    service.server().route("/files/held.jar", held);
    const std::string pack = test::mrpack(
        {{"dependencies", {{"minecraft", "1.20.1"}}},
         {"name", "Shared"},
         {"files", {test::modrinth_file("mods/held.jar", service.server().url("/files/held.jar"), jar)}}});
    Json numbers = Json::array();
    for (unsigned char byte : pack) numbers.push_back(byte);

    KilledImportHost first(data, dir / "endpoints.json", dir.path(), kNoLocks.env());
    std::optional<Json> imported;
    std::jthread importing([&] {
        imported = first.ipc("import_modpack", {{"fileName", "Shared.mrpack"}, {"fileBytes", numbers}});
    });
    // Ends the program before the import's thread is joined, also when an assertion fails.
    struct ReleaseFirst {
        test::PackServer& service;
        KilledImportHost& run;
        bool done = false;
        ~ReleaseFirst() {
            service.server().release_stalls();
            if (!done) (void)run.process->kill();
        }
    } release_first{service, first};
    ASSERT_TRUE(wait_until([&] { return service.server().request_count("/files/held.jar") > 0; }, 120s));
    const fs::path marker = data / "instances" / "shared" / ".kelo-importing";
    {
        // The writer's boot made another's, in place, so the marker stays the import's own file.
        std::fstream file(marker, std::ios::in | std::ios::out | std::ios::binary);
        std::string text;
        ASSERT_TRUE(std::getline(file, text));
        const auto boot = text.rfind(' ', text.rfind(' ') - 1) - 36;
        ASSERT_EQ(text[boot - 1], ' ') << text;
        file.seekp(static_cast<std::streamoff>(boot));
        file.put(text[boot] == '0' ? '1' : '0');
        ASSERT_TRUE(file.flush());
    }

    KilledImportHost second(data, dir / "endpoints.json", dir.path(), kNoLocks.env());
    EXPECT_EQ(second.listed_instances(), std::vector<std::string>{}) << "listed while its import runs";
    EXPECT_TRUE(fs::exists(marker)) << "the second start removed the import under way";
    service.server().release_stalls();
    importing.join();
    ASSERT_TRUE(imported) << "the import failed";
    EXPECT_EQ(*imported, "shared");
    EXPECT_EQ(test::read_file(data / "instances" / "shared" / "mods" / "held.jar"), jar);
    EXPECT_EQ(first.listed_instances(), std::vector<std::string>{"shared"});
    EXPECT_EQ(second.listed_instances(), std::vector<std::string>{"shared"});
    first.kill();
    second.kill();
    release_first.done = true;
}

// A cancelled import removes what it made; the program killed with SIGKILL at any moment of that
// removal leaves an instance that the next start removes: never a listed one, never a version
// folder or a file without its instance.
TEST(ImportKill, AnImportKilledWhileItsCancelRemovesItIsGoneAfterTheNextStart) {
    test::TempDir dir;
    const std::string jar(4096, 'j');
    // Many files, so that their removal takes a while.
    test::PackEntries overrides;
    for (int i = 0; i < 3000; ++i) overrides.emplace_back("overrides/config/c" + std::to_string(i) + ".txt", "c");

    for (const int delay_ms : {0, 1, 2, 4, 8, 12, 16, 24, 32, 48, 64}) {
        const std::string label = "killed " + std::to_string(delay_ms) + " ms after the import went on";
        const fs::path data = dir / ("data-" + std::to_string(delay_ms));
        const fs::path endpoints = dir / ("endpoints-" + std::to_string(delay_ms) + ".json");
        // A server of its own: a release of its stalls holds for good.
        test::PackServer service;
        test::write_file(endpoints, every_endpoint_at(service.base_url()));
        test::Reply held{200, jar};
        held.stall_after_bytes = 100;
        held.stall_in_body = test::stall_until_released();
        service.server().route("/files/held.jar", held);
        const std::string pack = test::mrpack(
            {{"dependencies", {{"minecraft", "1.20.1"}}},
             {"files", {test::modrinth_file("mods/held.jar", service.server().url("/files/held.jar"), jar)}}},
            overrides);
        {
            KilledImportHost run(data, endpoints, dir.path());
            std::jthread importing;
            // Ends the program before the import's thread is joined, also when an assertion fails.
            struct KillFirst {
                KilledImportHost& run;
                ~KillFirst() { (void)run.process->kill(); }
            } kill_first{run};
            const auto id = run.ipc("start_modpack_upload", {{"fileName", "Held.mrpack"}, {"fileSize", pack.size()}});
            ASSERT_TRUE(id) << label;
            httplib::Client client("127.0.0.1", run.port);
            const auto appended = client.Post(
                "/ipc/append_modpack_upload",
                {{"Kelo-Arguments", net::encode_query_component(Json{{"uploadId", *id}, {"offset", 0}}.dump())}},
                pack, "application/octet-stream");
            ASSERT_TRUE(appended && Json::parse(appended->body)["ok"] == true) << label;
            importing = std::jthread([&] { (void)run.ipc("import_modpack_upload", {{"uploadId", *id}}); });
            ASSERT_TRUE(wait_until([&] { return service.server().request_count("/files/held.jar") > 0; }, 120s))
                << label;
            ASSERT_TRUE(run.ipc("cancel_modpack_upload", {{"uploadId", *id}})) << label;
            service.server().release_stalls();
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            run.kill();
        }
        KilledImportHost next(data, endpoints, dir.path());
        EXPECT_EQ(next.listed_instances(), std::vector<std::string>{}) << label;
        EXPECT_EQ(test::files_below(data / "instances"), std::vector<fs::path>{}) << label;
        EXPECT_FALSE(fs::exists(data / "instances" / "held")) << label;
        EXPECT_FALSE(fs::exists(data / "versions" / "held")) << label;
        next.kill();
    }
}

// The import killed with SIGKILL right after each of its steps up to the instance's marker and
// right after that marker goes: never an instance without its record or with an unfinished
// import listed, after the next start nothing of an unfinished one, and the same pack imported
// again takes its own id.
TEST(ImportKill, AnImportKilledAtAnyStepOfItsReservationLeavesNoInstance) {
    struct Step {
        const char* name;
        const char* call;
        const char* path;
        bool finished;  // the instance was whole when killed
    };
    const Step steps[] = {
        {"the instance's staged folder made", "mkdir", "/instances/killed.", false},
        {"the marker made", "open", "/.kelo-importing", false},
        {"the marker's line written", "pwrite", "/.kelo-importing", false},
        {"the instance renamed into place", "renameat2", "/instances/killed", false},
        {"the version folder made", "mkdir", "/versions/killed", false},
        {"the marker removed", "unlink", "/instances/killed/.kelo-importing", true},
    };
    const std::string pack = test::mrpack({{"dependencies", {{"minecraft", "1.20.1"}}}, {"name", "Killed"}});
    Json numbers = Json::array();
    for (unsigned char byte : pack) numbers.push_back(byte);
    const auto import_pack = [&](const KilledImportHost& host) {
        return host.ipc("import_modpack", {{"fileName", "Killed.mrpack"}, {"fileBytes", numbers}});
    };
    for (const LockStandin& standin : {kLocalLocks, kNfsLocks}) {
        for (const Step& step : steps) {
            const std::string label = std::string(standin.name) + ", killed after " + step.name;
            test::TempDir dir;
            const fs::path data = dir / "data";
            test::FixtureServer service;
            test::write_file(dir / "endpoints.json", every_endpoint_at(service.base_url()));
            auto env = standin.env();
            const std::string killer = KELO_KILL_STANDIN_PATH;
            if (env.empty()) {
                const std::string first = KELO_SANITIZER_RUNTIME;
                env.emplace_back("LD_PRELOAD", first.empty() ? killer : first + ":" + killer);
            } else {
                env[0].second += ":" + killer;
            }
            env.emplace_back("KELO_KILL_CALL", step.call);
            env.emplace_back("KELO_KILL_PATH", step.path);
            {
                KilledImportHost run(data, dir / "endpoints.json", dir.path(), env);
                const auto imported = import_pack(run);
                if (imported) {
                    ADD_FAILURE() << label << ": never killed, imported as " << imported->dump();
                    run.kill();
                } else {
                    ASSERT_TRUE(run.process->wait()) << label;
                }
            }
            KilledImportHost next(data, dir / "endpoints.json", dir.path());
            const std::vector<std::string> finished =
                step.finished ? std::vector<std::string>{"killed"} : std::vector<std::string>{};
            EXPECT_EQ(next.listed_instances(), finished) << label;
            if (!step.finished) {
                std::error_code error;
                EXPECT_TRUE(fs::is_empty(data / "instances", error)) << label;
                EXPECT_TRUE(fs::is_empty(data / "versions", error)) << label;
            }
            const auto again = import_pack(next);
            ASSERT_TRUE(again) << label;
            EXPECT_EQ(*again, step.finished ? "killed-2" : "killed") << label;
            next.kill();
        }
    }
}

}  // namespace
}  // namespace kelo::app
