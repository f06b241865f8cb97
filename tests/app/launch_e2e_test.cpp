// Launches through the real command table: a fresh install of the FakeGame version from the
// mirror, then the system's Java running FakeGame as the game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "accounts/accounts.h"
#include "base/digest.h"
#include "base/json.h"
#include "core/http_client_factory.h"
#include "install/game_auth.h"
#include "launch/launch_pipeline.h"
#include "runtime/unix_clock.h"
#include "support/fake_account_service.h"
#include "support/fake_clock.h"
#include "support/fake_game.h"
#include "support/fake_game_version.h"
#include "wired_backend.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;
using kelo::test::FakeGameVersion;

// The whole launch-progress payload that ends a launch; waits compare payloads for equality, so a
// finished event with any other progress or detail would not count.
const Json kFinished = {{"status", "finished"}, {"progress", 0.0}, {"detail", nullptr}};

using kelo::test::system_java;

// Keeps the lines that start with `prefix`, with the prefix cut off: "arg: --username" with prefix
// "arg: " gives "--username". FakeGame reports its arguments, working folder and JVM options this
// way.
std::vector<std::string> texts(const std::vector<std::string>& lines, std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        if (line.starts_with(prefix)) out.push_back(line.substr(prefix.size()));
    return out;
}

// The wired back end with the FakeGame version on its mirror and the system's Java set.
struct GameBackend : wired::WiredBackend {
    // Members are set up after the WiredBackend base, so `mirror`, `data` and the rest are ready
    // here. `instance` is built from `id`, so `id` must stay declared above it.
    FakeGameVersion version = kelo::test::serve_fake_game_version(mirror);
    std::string id{FakeGameVersion::id};
    fs::path instance = data / "instances" / id;

    // An empty `api_base` is passed through as is. The memory of 1024 is what the first test
    // expects to see back as "-Xmx1024M".
    explicit GameBackend(const std::string& api_base = "") : WiredBackend(api_base) {
        settings([](core::LauncherState& s) {
            s.javaPath = system_java();
            s.memoryAmount = 1024;
        });
    }

    // Runs `change` on the launcher state while its lock is held; the double dereference goes
    // through the lock's guard and then the held pointer.
    void settings(const std::function<void(core::LauncherState&)>& change) { change(**state.launcher_state.lock()); }
    // FakeGame reads its script from fakegame.txt in the instance folder, so the script must be
    // written before each launch.
    void script(const std::string& text) { kelo::test::write_file(instance / "fakegame.txt", text); }

    // The reply is the whole profile list as JSON, and the newly added profile is taken as its
    // last entry.
    std::string add_offline_profile(const std::string& name) {
        const auto added = call("add_offline_profile", {{"username", name}});
        EXPECT_TRUE(added.ok) << added.text;
        return Json::parse(added.text).back()["id"].get<std::string>();
    }

    core::CommandReply launch(const std::string& profile_id) {
        return call("launch_game", {{"versionId", id}, {"profileId", profile_id}});
    }

    // Blocks until a launch-progress event equal to kFinished has been sent, and returns false if
    // none comes.
    bool wait_until_finished() const { return events.wait_for("launch-progress", kFinished); }
    // A game line arrives as a minecraft-log event whose payload is the line as a JSON string.
    bool wait_for_line(const std::string& line) const { return events.wait_for("minecraft-log", Json(line)); }

    // Collects payloads in the order the events were recorded. Game stdout goes to minecraft-log
    // and stderr to minecraft-error.
    std::vector<std::string> lines(std::string_view event = "minecraft-log") const {
        std::vector<std::string> out;
        for (const auto& [name, payload] : events.events())
            if (name == event) out.push_back(payload.get<std::string>());
        return out;
    }
    // Every launch-progress status in order, including repeats and statuses from earlier launches
    // on this back end.
    std::vector<std::string> statuses() const {
        std::vector<std::string> out;
        for (const auto& [name, payload] : events.events())
            if (name == "launch-progress") out.push_back(payload["status"].get<std::string>());
        return out;
    }
    bool has_line(const std::string& line) const {
        const auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    // The raw reply text, so the tests compare it with "true" or "false".
    std::string running() { return call("is_game_running").text; }
};

// A script of print, resource (prints "name=content" of a classpath file) and eprint (stderr)
// lines, so one run covers stdout, the installed libraries on the classpath, and stderr.
TEST(LaunchE2e, AFreshInstallLaunchesTheGameWithTheOfflineIdentityInItsInstanceFolder) {
    GameBackend b;
    const std::string profile = b.add_offline_profile("Steve");
    b.script("print hello\nresource kelo/gamelib.txt\nresource kelo/gamedata.txt\neprint a warning\nexit 0\n");

    const auto launched = b.launch(profile);
    ASSERT_TRUE(launched.ok) << launched.text;
    // launch_game answers null once the game has been started; the game's end is only seen through
    // events.
    EXPECT_EQ(launched.text, "null");
    ASSERT_TRUE(b.wait_until_finished());

    for (const auto& library : b.version.libraries) {
        // Library paths on the mirror start with "/libraries", which is cut off and replaced by
        // the data folder's "libraries": "/libraries/a/b.jar" becomes data/libraries/a/b.jar.
        const fs::path file = b.data / ("libraries" + library.path.substr(std::string("/libraries").size()));
        EXPECT_EQ(kelo::test::read_file(file), library.content) << file;
    }
    EXPECT_TRUE(fs::is_regular_file(b.data / "versions" / b.id / (b.id + ".jar")));
    EXPECT_TRUE(fs::is_regular_file(b.data / "assets/indexes/fake-game.json"));
    const std::string object = sha1_hex("fake sound");
    // Asset objects are stored under a folder named after the first two hex digits of their SHA-1.
    EXPECT_EQ(kelo::test::read_file(b.data / "assets/objects" / object.substr(0, 2) / object), "fake sound");
    EXPECT_TRUE(fs::is_regular_file(b.instance / "servers.dat"));

    // The same function the launcher uses, so the expected UUID and token match what an offline
    // profile named Steve gets.
    const auto offline = install::offline_auth("Steve");
    const std::vector<std::string> expected_args = {
        "--username",   "Steve",     "--uuid",    offline.uuid, "--accessToken", offline.access_token,
        "--userType",   "mojang",    "--version", b.id,         "--gameDir",     b.instance.string(),
        "--assetIndex", "fake-game", "--width",   "854",        "--height",      "480"};
    const auto lines = b.lines();
    EXPECT_EQ(texts(lines, "arg: "), expected_args);
    // Canonical because the temporary folder may be reached through a link, while the game reports
    // its resolved working folder.
    EXPECT_EQ(texts(lines, "cwd: "), std::vector<std::string>{fs::canonical(b.instance).string()});
    const auto jvm = texts(lines, "jvm: ");
    ASSERT_FALSE(jvm.empty());
    EXPECT_EQ(jvm.front(), "-Xmx1024M");
    EXPECT_NE(std::find(jvm.begin(), jvm.end(), "-Dkelo.launcher=open_launcher"), jvm.end());
    // The scripted lines come last, in the order printed.
    const std::vector<std::string> scripted = {"hello", "resource kelo/gamelib.txt=game library",
                                               "resource kelo/gamedata.txt=game data"};
    ASSERT_GE(lines.size(), scripted.size());
    // Only the last three lines are the scripted stdout lines; the eprint line goes to
    // minecraft-error instead.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), scripted);
    EXPECT_EQ(b.lines("minecraft-error"), std::vector<std::string>{"a warning"});

    // The pipeline's own steps in order, every game line between "launching" and "finished".
    const auto statuses = b.statuses();
    // Filters out every status other than the install steps, launching, success and finished, so
    // the pipeline's own order can be checked exactly.
    std::vector<std::string> direct;
    for (const auto& status : statuses)
        if (status.starts_with("installing_") || status == "launching" || status == "success" || status == "finished")
            direct.push_back(status);
    EXPECT_EQ(direct, (std::vector<std::string>{"installing_version", "installing_assets", "installing_libraries",
                                                "launching", "success", "finished"}));
    // Walks all events in the order recorded: every game line must come after "launching" and
    // before "finished".
    bool launching = false;
    bool finished = false;
    for (const auto& [name, payload] : b.events.events()) {
        if (name == "launch-progress" && payload["status"] == "launching") launching = true;
        if (name == "launch-progress" && payload["status"] == "finished") finished = true;
        if (name == "minecraft-log" || name == "minecraft-error") {
            EXPECT_TRUE(launching && !finished) << payload.dump();
        }
    }

    EXPECT_EQ(b.running(), "false");
    EXPECT_EQ(b.call("get_last_crash_diagnostics").text, "null");
}

// Each case is a javaPath setting that cannot start Java. The game must still run on the machine's
// Java, and no Java download may be started.
TEST(LaunchE2e, WithoutAWorkingJavaSettingTheMachinesJavaRunsTheGame) {
    struct Case {
        const char* name;
        std::optional<std::string> java_path;
    };
    const Case cases[] = {
        {"unset", std::nullopt}, {"only spaces", "   "}, {"not startable", "/nonexistent/bin/java"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameBackend b;
        b.settings([&](core::LauncherState& s) { s.javaPath = c.java_path; });
        const std::string profile = b.add_offline_profile("Steve");
        b.script("print hello\nexit 0\n");
        const auto launched = b.launch(profile);
        ASSERT_TRUE(launched.ok) << launched.text;
        ASSERT_TRUE(b.wait_until_finished());
        EXPECT_TRUE(b.has_line("hello"));
        const auto statuses = b.statuses();
        EXPECT_EQ(std::find(statuses.begin(), statuses.end(), "downloading_java"), statuses.end());
    }
}

// A Microsoft profile whose token was refreshed nine hours ago must be refreshed through the
// account service before the game gets its arguments.
TEST(LaunchE2e, AStaleMicrosoftSessionIsRefreshedBeforeTheGameStarts) {
    kelo::test::FakeAccountService service;
    service.script("/auth/microsoft/refresh", {kelo::test::Reply::json(kelo::test::auth_result_body({}))});
    GameBackend b(service.base_url());
    kelo::test::FakeClock clock;
    kelo::test::FakeSleeper sleeper{clock};
    // A second Accounts over the same profiles file, used to plant the stale profile and later
    // read back what the launch stored.
    accounts::Accounts accounts(
        b.data / "profiles.json", b.data / "wardrobe.json",
        {b.endpoints, *b.credentials, sleeper, clock, runtime::system_unix_clock(), core::build_http_client});
    const std::int64_t before = accounts.unix_now();
    accounts::Profile stale;
    stale.id = "old-id";
    stale.username = "Old";
    stale.microsoft = true;
    stale.accessToken = "old-token";
    stale.sessionToken = "session-old";
    // Nine hours before now, 32400 seconds, which the launch must treat as stale.
    stale.tokenRefreshedAt = before - 9 * 3600;
    ASSERT_TRUE(accounts.profiles().update([&](std::vector<accounts::Profile>& list) -> Result<void> {
        list.push_back(stale);
        return success();
    }));
    b.script("exit 0\n");

    // Captures stdout during the call, because the launcher prints the command line it starts
    // there.
    testing::internal::CaptureStdout();
    const auto launched = b.launch("old-id");
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(launched.ok) << launched.text;
    ASSERT_TRUE(b.wait_until_finished());
    // The command line that the launcher prints never shows the access token.
    const auto command_line = printed.find("[LAUNCH] ");
    ASSERT_NE(command_line, std::string::npos) << printed;
    // Cuts out the line from "[LAUNCH] " up to its newline.
    const std::string launch_line = printed.substr(command_line, printed.find('\n', command_line) - command_line);
    EXPECT_EQ(launch_line.find("game-token"), std::string::npos) << launch_line;
    EXPECT_NE(launch_line.find("\"--accessToken\" \"********\""), std::string::npos) << launch_line;

    // Exactly one refresh, made with the old session token as the bearer.
    ASSERT_EQ(service.request_count("/auth/microsoft/refresh"), 1u);
    EXPECT_EQ(service.requests()[0].header("Authorization"), "Bearer session-old");
    // The account the fake service's refresh answer describes; its name, id and token must reach
    // the game's arguments.
    const kelo::test::FakeAccount fresh;
    EXPECT_EQ(
        texts(b.lines(), "arg: "),
        (std::vector<std::string>{"--username", fresh.name, "--uuid", fresh.id, "--accessToken", fresh.access_token,
                                  "--userType", "msa", "--version", b.id, "--gameDir", b.instance.string(),
                                  "--assetIndex", "fake-game", "--width", "854", "--height", "480"}));

    // The one stored profile is replaced in place: the old id "old-id" gives way to the refreshed
    // account's id and tokens.
    const auto stored = accounts.profiles().load().value();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, fresh.id);
    EXPECT_EQ(stored[0].username, fresh.name);
    EXPECT_EQ(stored[0].accessToken, fresh.access_token);
    EXPECT_EQ(stored[0].sessionToken, fresh.session_token);
    EXPECT_EQ(stored[0].sessionExpiresAt, fresh.session_expires_at);
    ASSERT_TRUE(stored[0].tokenRefreshedAt);
    EXPECT_GE(*stored[0].tokenRefreshedAt, before);
}

// One library answers 404; another answers 200 with the wrong bytes, caught by the hash check.
// Either must end the launch before the game starts, and a later launch must install it once it is
// served right.
TEST(LaunchE2e, AFailingLibraryEndsTheLaunchAndTheNextLaunchInstallsIt) {
    struct Case {
        const char* name;
        std::size_t library;
        kelo::test::Reply reply;
        std::string error_part;
    };
    const Case cases[] = {
        {"missing", 1, kelo::test::Reply::text("not here", 404), "HTTP status 404 for"},
        {"wrong hash", 0, kelo::test::Reply{200, "not the library"}, "Failed to download file (hash mismatch): "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameBackend b;
        const std::string profile = b.add_offline_profile("Steve");
        const auto& library = b.version.libraries[c.library];
        // Replaces the mirror's route for this library only; the others are still served normally.
        b.mirror.server().route(library.path, c.reply);
        b.script("resource " + library.resource + "\nexit 0\n");

        const auto failed = b.launch(profile);
        ASSERT_FALSE(failed.ok);
        EXPECT_NE(failed.text.find(c.error_part), std::string::npos) << failed.text;
        // The error names the failing file, so the user can tell which library broke.
        EXPECT_NE(failed.text.find(fs::path(library.path).filename().string()), std::string::npos) << failed.text;
        EXPECT_EQ(b.running(), "false");
        const auto statuses = b.statuses();
        // No "launching" status and no game lines: the failure stopped the pipeline during
        // install.
        EXPECT_EQ(std::find(statuses.begin(), statuses.end(), "launching"), statuses.end());
        EXPECT_TRUE(b.lines().empty());

        // Serves the right content again, so the retry on the same back end must download it.
        b.mirror.put(library.path, library.content);
        const auto retried = b.launch(profile);
        ASSERT_TRUE(retried.ok) << retried.text;
        ASSERT_TRUE(b.wait_until_finished());
        EXPECT_TRUE(b.has_line("resource " + library.resource + "=" + library.text));
        EXPECT_EQ(b.running(), "false");
    }
}

// The mirror serves each host's files at the paths the real host has, under the build's
// default bases with only their origins replaced: lookup, install and launch of each loader
// whose repository lives below its host's root.
TEST(LaunchE2e, MavenLoadersAreLookedUpInstalledAndLaunchedFromTheirHostsPaths) {
    struct Case {
        std::string loader;
        std::string version;
        std::string file;  // under the data folder, made by the install
        std::string content;
    };
    const Case cases[] = {
        {"neoforge", std::string(kelo::test::MirrorIds::neoforge),
         "libraries/net/neoforged/neoforge/20.1.99/neoforge-20.1.99-client.jar",
         kelo::test::InstallMirror::patched_client("neoforge binary patches")},
        {"forge", std::string(kelo::test::MirrorIds::forge),
         "libraries/net/minecraftforge/forge/1.20.1-47.3.0/forge-1.20.1-47.3.0-client.jar",
         kelo::test::InstallMirror::patched_client("forge binary patches")},
        {"quilt", std::string(kelo::test::MirrorIds::quilt),
         "libraries/org/quiltmc/quilt-loader/0.27.0/quilt-loader-0.27.0.jar", "quilt loader"},
    };
    GameBackend b;
    const std::string profile = b.add_offline_profile("Steve");
    // Events pile up across loop turns on one back end, so the wait counts finished events until
    // it has one for each launch so far; otherwise an earlier loader's finished event would end
    // the wait at once.
    std::size_t launches = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loader);
        const auto games = b.call("get_loader_mc_versions", {{"loader", c.loader}});
        ASSERT_TRUE(games.ok) << games.text;
        const auto listed = Json::parse(games.text);
        EXPECT_NE(std::find(listed.begin(), listed.end(), Json("1.20.1")), listed.end()) << games.text;
        // Resolves the loader version for 1.20.1, which must be the mirror's fixed id for that
        // loader.
        const auto resolved = b.call("resolve_loader_version", {{"loader", c.loader}, {"mcVersion", "1.20.1"}});
        ASSERT_TRUE(resolved.ok) << resolved.text;
        EXPECT_EQ(Json::parse(resolved.text), c.version);

        const std::string id = "pack-" + c.loader;
        const auto created = b.call("create_instance", {{"id", id}, {"baseVersion", "1.20.1"}, {"loader", c.loader}});
        ASSERT_TRUE(created.ok) << created.text;
        // create_instance records the resolved loader version in the instance's instance.json.
        const auto record = Json::parse(kelo::test::read_file(b.data / "instances" / id / "instance.json"));
        EXPECT_EQ(record["loaderVersion"], c.version);

        const auto launched = b.call("launch_game", {{"versionId", id}, {"profileId", profile}});
        ASSERT_TRUE(launched.ok) << launched.text;
        ++launches;
        std::size_t finished = 0;
        ASSERT_TRUE(b.events.wait_for([&](const auto& event) {
            if (event.first == "launch-progress" && event.second == kFinished) ++finished;
            return finished == launches;
        }));
        // The file the loader's install wrote must hold the expected content, patched client or
        // loader jar alike.
        EXPECT_EQ(kelo::test::read_file(b.data / c.file), c.content);
        const auto statuses = b.statuses();
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), "launching"), statuses.end());
    }
}

// A library that stalls for ten seconds and one that answers 404: the 404 must end the launch
// without waiting for the stalled download.
TEST(LaunchE2e, AFailedLibraryEndsTheLaunchWithoutWaitingForAStalledOne) {
    GameBackend b;
    const std::string profile = b.add_offline_profile("Steve");
    const auto& stalled = b.version.libraries[0];
    const auto& missing = b.version.libraries[1];
    // Both are asked for together; the launch must not wait out the stall.
    kelo::test::Reply slow{200, stalled.content};
    slow.stall_before_headers = kelo::test::stall_for(std::chrono::seconds(10));
    b.mirror.server().route(stalled.path, slow);
    std::mutex mutex;
    std::optional<std::chrono::steady_clock::time_point> refused_at;
    b.mirror.server().route(missing.path, [&](const kelo::test::RecordedRequest&) {
        std::lock_guard lock(mutex);
        // Keeps the time of the first refusal only; later requests for the same path do not move
        // it.
        if (!refused_at) refused_at = std::chrono::steady_clock::now();
        return kelo::test::Reply::text("not here", 404);
    });

    const auto failed = b.launch(profile);
    const auto answered = std::chrono::steady_clock::now();
    ASSERT_FALSE(failed.ok);
    EXPECT_NE(failed.text.find("HTTP status 404 for"), std::string::npos) << failed.text;
    EXPECT_EQ(b.running(), "false");
    {
        std::lock_guard lock(mutex);
        ASSERT_TRUE(refused_at);
        // The answer came within five seconds of the refusal, well under the ten-second stall.
        EXPECT_LT(answered - *refused_at, std::chrono::seconds(5));
    }
    // The stalled library was never written into the data folder.
    EXPECT_FALSE(fs::exists(b.data / ("libraries" + stalled.path.substr(std::string("/libraries").size()))));
    // Lets the stalled reply end so the server does not hold a hanging request at shutdown.
    b.mirror.server().release_stalls();
}

// Three cases: an exception line with exit 1, an OutOfMemoryError on stderr with exit 0, and a
// clean exit, which must give no diagnosis at all.
TEST(LaunchE2e, AnEndedGameIsDiagnosedFromItsOutputAndExitCode) {
    struct Case {
        const char* name;
        std::string script;
        bool crashed;
        int exit_code;
        std::string reason;
        std::vector<std::string> action_kinds;
        std::string last_line;  // of the tail; empty: not checked
    };
    const Case cases[] = {
        {"crash",
         "print starting\nprint Exception in thread \"main\" java.lang.IllegalStateException: boom\nexit 1\n",
         true,
         1,
         "The game exited unexpectedly.",
         {"open-folder"},
         "Exception in thread \"main\" java.lang.IllegalStateException: boom"},
        // The marker on the error stream, whose lines interleave with the output's in no fixed order.
        {"out of memory",
         "eprint java.lang.OutOfMemoryError: Java heap space\nexit 0\n",
         true,
         0,
         "Minecraft ran out of allocated memory (OutOfMemoryError).",
         {"set-ram", "open-folder"},
         ""},
        {"clean exit", "print bye\nexit 0\n", false, 0, "", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameBackend b;
        const std::string profile = b.add_offline_profile("Steve");
        b.script(c.script);
        ASSERT_TRUE(b.launch(profile).ok);
        ASSERT_TRUE(b.wait_until_finished());
        EXPECT_EQ(b.running(), "false");

        std::vector<Json> sent;
        for (const auto& [name, payload] : b.events.events())
            if (name == "minecraft-crash-diagnostic") sent.push_back(payload);
        const Json kept = Json::parse(b.call("get_last_crash_diagnostics").text);
        // A clean exit sends no diagnostic event, and get_last_crash_diagnostics answers null.
        if (!c.crashed) {
            EXPECT_TRUE(sent.empty());
            EXPECT_TRUE(kept.is_null());
            continue;
        }
        // Exactly one diagnostic event per crash, and the kept diagnosis is that same payload.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(kept, sent[0]);
        EXPECT_EQ(kept["hasCrashed"], true);
        EXPECT_EQ(kept["exitCode"], c.exit_code);
        EXPECT_EQ(kept["reason"], c.reason);
        const std::string tail = kept["tail"].get<std::string>();
        if (!c.last_line.empty()) {
            // The tail joins lines with newlines and has none after the last one, so it ends with
            // the last two lines printed.
            EXPECT_TRUE(tail.ends_with("starting\n" + c.last_line)) << tail;
        }
        std::vector<std::string> kinds;
        for (const auto& action : kept["actions"]) kinds.push_back(action["kind"].get<std::string>());
        EXPECT_EQ(kinds, c.action_kinds);

        // Applies each offered action through the command table to check it acts: open-folder
        // opens the instance folder, and set-ram stores its argument as the memory setting.
        for (const auto& action : kept["actions"]) {
            const auto applied = b.call("apply_crash_action", {{"kind", action["kind"]}, {"arg", action["arg"]}});
            ASSERT_TRUE(applied.ok) << applied.text;
            if (action["kind"] == "open-folder") {
                ASSERT_FALSE(b.opener.opened().empty());
                EXPECT_EQ(b.opener.opened().back().target, b.instance.string());
            }
            if (action["kind"] == "set-ram") {
                EXPECT_EQ(action["arg"], "3072");
                EXPECT_EQ(action["label"], "Allocate 3 GB RAM");
                EXPECT_EQ((**b.state.launcher_state.lock()).memoryAmount, 3072);
            }
        }
    }
}

TEST(LaunchE2e, FiveThousandLinesArriveInOrderAndTheDiagnosisSeesTheLastOnes) {
    GameBackend b;
    const std::string profile = b.add_offline_profile("Steve");
    // After the numbered lines: one that is not UTF-8 and ends in CRLF, then the last one.
    b.script("lines 5000\nraw 626164ff0d0a\nprint last\nexit 1\n");
    ASSERT_TRUE(b.launch(profile).ok);
    // Waits for the last line before the finished event so the whole stream has been received.
    ASSERT_TRUE(b.wait_for_line("last"));
    ASSERT_TRUE(b.wait_until_finished());

    std::vector<std::string> expected;
    for (int i = 1; i <= 5000; ++i) expected.push_back("line " + std::to_string(i));
    expected.push_back("bad\xEF\xBF\xBD");
    expected.push_back("last");
    const auto lines = b.lines();
    const auto first = std::find(lines.begin(), lines.end(), "line 1");
    ASSERT_NE(first, lines.end());
    EXPECT_EQ(std::vector<std::string>(first, lines.end()), expected);

    const Json crash = Json::parse(b.call("get_last_crash_diagnostics").text);
    std::string tail;
    for (std::size_t i = expected.size() - 12; i < expected.size(); ++i)
        tail += (tail.empty() ? "" : "\n") + expected[i];
    EXPECT_EQ(crash["tail"], tail);
}

TEST(LaunchE2e, PlayTimeIsRecordedForTheVersionWhenTheGameEnds) {
    GameBackend b;
    const std::string profile = b.add_offline_profile("Steve");
    EXPECT_EQ(Json::parse(b.call("get_playtime_summary").text)["totalSeconds"], 0);
    // A session shorter than a second is not recorded.
    b.script("sleep 1100\nexit 0\n");
    ASSERT_TRUE(b.launch(profile).ok);
    ASSERT_TRUE(b.wait_until_finished());

    const Json summary = Json::parse(b.call("get_playtime_summary").text);
    const auto seconds = summary["totalSeconds"].get<std::uint64_t>();
    EXPECT_GE(seconds, 1u);
    EXPECT_EQ(summary["versions"], (Json{{b.id, seconds}}));
    // A total under a minute is formatted as the bare number of seconds followed by "s".
    EXPECT_EQ(summary["formattedVersions"], (Json{{b.id, std::to_string(seconds) + "s"}}));
    EXPECT_EQ(summary["formattedTotal"], std::to_string(seconds) + "s");
    const Json file = Json::parse(kelo::test::read_file(b.data / "playtime.json"));
    EXPECT_TRUE(file["lastPlayed"].contains(b.id));
}

TEST(LaunchE2e, AQuitTakenBackStartsGamesAgainAndRecordsARunningGameToItsEnd) {
    using namespace std::chrono_literals;
    GameBackend b;
    const std::string profile = b.add_offline_profile("Steve");
    const auto total = [&b] {
        return Json::parse(b.call("get_playtime_summary").text)["totalSeconds"].get<std::uint64_t>();
    };
    // While quitting, launches are refused with kQuitting.
    b.app->quit();
    const auto refused = b.launch(profile);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.text, launch::kQuitting);

    b.app->resume();
    const fs::path go = b.dir / "go";
    b.script("print waiting\nwait-for " + go.string() + "\nexit 0\n");
    const auto launched = b.launch(profile);
    ASSERT_TRUE(launched.ok) << launched.text;
    ASSERT_TRUE(b.wait_for_line("waiting"));
    // The game must run for more than a second before quit, so that quit records the running
    // session's time so far.
    std::this_thread::sleep_for(1100ms);
    b.app->quit();
    const std::uint64_t at_quit = total();
    EXPECT_GE(at_quit, 1u);

    b.app->resume();
    // Another second after resume; the final total must rise by at least that, showing the session
    // is recorded up to the game's end.
    std::this_thread::sleep_for(1100ms);
    kelo::test::write_file(go, "");
    ASSERT_TRUE(b.wait_until_finished());
    EXPECT_GE(total(), at_quit + 1);
}

// The wrapper script writes its arguments to wrapped-args.txt, drops its first one and execs the
// rest with KELO_WRAPPED set. It sends the game's output to game-out.txt, which therefore never
// reaches the launcher.
TEST(LaunchE2e, AWrapperCommandStartsTheGameBehindItWithTheGamesEnvironment) {
    GameBackend b;
    const std::string profile = b.add_offline_profile("Steve");
    const fs::path wrapper = b.dir / "wrapper.sh";
    kelo::test::write_file(wrapper,
                           "#!/bin/sh\nprintf '%s\\n' \"$@\" > wrapped-args.txt\nshift\n"
                           "KELO_WRAPPED=yes exec \"$@\" > game-out.txt 2>&1\n");
    // Makes the script executable for its owner, the only one who starts it.
    fs::permissions(wrapper, fs::perms::owner_all);
    b.settings([&](core::LauncherState& s) {
        // The wrapper setting is split into the program and its own argument, which must come
        // before the Java command.
        s.wrapperCommand = wrapper.string() + " --from-wrapper";
        s.environmentVariables = "KELO_GAME_ENV=from settings";
    });
    b.script("env KELO_WRAPPED\nenv KELO_GAME_ENV\nexit 0\n");
    ASSERT_TRUE(b.launch(profile).ok);
    ASSERT_TRUE(b.wait_until_finished());

    const std::string args = kelo::test::read_file(b.instance / "wrapped-args.txt");
    EXPECT_TRUE(args.starts_with("--from-wrapper\n" + system_java() + "\n")) << args;
    // The game's main class appears among the wrapped arguments.
    EXPECT_NE(args.find("\nFakeGame\n"), std::string::npos) << args;
    const std::string out = kelo::test::read_file(b.instance / "game-out.txt");
    EXPECT_NE(out.find("env KELO_WRAPPED=yes\n"), std::string::npos) << out;
    EXPECT_NE(out.find("env KELO_GAME_ENV=from settings\n"), std::string::npos) << out;
    EXPECT_NE(out.find("arg: --username\narg: Steve\n"), std::string::npos) << out;
    // Without pipes nothing of the game reaches the interface.
    EXPECT_TRUE(b.lines().empty());
    EXPECT_TRUE(b.lines("minecraft-error").empty());
    EXPECT_EQ(b.running(), "false");
}

TEST(LaunchE2e, HooksRunInTheInstanceFolderBeforeTheGameAndAfterItsExit) {
    GameBackend b;
    const std::string profile = b.add_offline_profile("Steve");
    // The pre-launch command adds a line to the game's script before the game reads it.
    b.script("print hello\n");
    b.settings([](core::LauncherState& s) {
        // Runs in the instance folder, so the relative fakegame.txt is the game's script. The
        // appended line is printed with $INST_ID expanded.
        s.preLaunchCommand = "echo print pre-launch saw $INST_ID >> fakegame.txt";
        // Writes its working folder and then $INST_NAME, which for this instance equals its id.
        s.postExitCommand = "pwd > post.txt; echo $INST_NAME >> post.txt";
    });
    ASSERT_TRUE(b.launch(profile).ok);
    ASSERT_TRUE(b.wait_until_finished());

    EXPECT_TRUE(b.has_line("hello"));
    EXPECT_TRUE(b.has_line("pre-launch saw " + b.id));
    const std::string post = kelo::test::read_file(b.instance / "post.txt");
    const auto newline = post.find('\n');
    ASSERT_NE(newline, std::string::npos) << post;
    // Compared canonically, because pwd may print a path that passes through links.
    EXPECT_EQ(fs::canonical(post.substr(0, newline)), fs::canonical(b.instance));
    EXPECT_EQ(post.substr(newline + 1), b.id + "\n");
}

TEST(LaunchE2e, ASecondLaunchIsRefusedWhileTheFirstInstallsOrRuns) {
    for (const bool installing : {true, false}) {
        SCOPED_TRACE(installing ? "installing" : "running");
        GameBackend b;
        const std::string profile = b.add_offline_profile("Steve");
        const fs::path go = b.dir / "go";
        b.script("print waiting\nwait-for " + go.string() + "\nprint released\nexit 0\n");
        // While installing: the client jar's answer waits until the stalls are released.
        struct Asked {
            std::promise<void> promise;
            std::once_flag once;
        };
        auto asked = std::make_shared<Asked>();
        auto client_asked = asked->promise.get_future();
        if (installing)
            b.mirror.server().route(b.version.client_path,
                                    [asked, client = b.version.client](const kelo::test::RecordedRequest&) {
                                        std::call_once(asked->once, [&] { asked->promise.set_value(); });
                                        kelo::test::Reply reply{200, client};
                                        reply.stall_before_headers = kelo::test::stall_until_released();
                                        return reply;
                                    });
        // Also on a failed assertion, before the back end waits for its launch task.
        const std::unique_ptr<kelo::test::FixtureServer, void (*)(kelo::test::FixtureServer*)> release(
            &b.mirror.server(), [](kelo::test::FixtureServer* server) { server->release_stalls(); });

        auto first = b.call_async("launch_game", {{"versionId", b.id}, {"profileId", profile}});
        if (installing) {
            // The client jar has been asked for, so the first launch is still installing.
            ASSERT_EQ(client_asked.wait_for(std::chrono::seconds(120)), std::future_status::ready);
        } else {
            ASSERT_TRUE(first.get().ok);
            ASSERT_TRUE(b.wait_for_line("waiting"));
        }
        // Already counted as running while it installs.
        EXPECT_EQ(b.running(), "true");
        const auto second = b.launch(profile);
        EXPECT_FALSE(second.ok);
        // Refused in both phases with kAlreadyRunning, and the first launch is still running after
        // the refusal.
        EXPECT_EQ(second.text, std::string(launch::kAlreadyRunning));
        EXPECT_EQ(b.running(), "true");

        if (installing) {
            // Releasing the stall lets the install finish, and the first launch's reply comes
            // back.
            b.mirror.server().release_stalls();
            const auto answered = first.get();
            ASSERT_TRUE(answered.ok) << answered.text;
            ASSERT_TRUE(b.wait_for_line("waiting"));
        }
        kelo::test::write_file(go, "");
        ASSERT_TRUE(b.wait_until_finished());
        EXPECT_TRUE(b.has_line("released"));
        EXPECT_EQ(b.running(), "false");
        const auto statuses = b.statuses();
        // A single "success": the refused second launch never got as far as starting a game.
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "success"), 1);
    }
}

}  // namespace
}  // namespace kelo::app
