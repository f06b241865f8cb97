// A warm launch through the command table: a version with 4,000 asset objects and 100
// libraries is installed by a first launch from a fixture server on 127.0.0.1, then launched
// again several times with `javaPath` set to the system Java. Each round also runs a bare
// `java -version` of the same program, and the medians are compared.
//
// "The game's start" is the moment the launcher has spawned the game process: the
// "launch-progress" event "success", which the session emits right after posix_spawn has
// returned. The launch itself probes the configured Java with `java -version` first, so the
// difference between the two medians is what the launcher spends on top of that probe
// (settings, identity, version, asset and library checks, the command line, the spawn).
// As a cross-check, the time to the game's first output line is compared with the same
// command line started bare (no launcher) and timed to its first line in the same way.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/digest.h"
#include "base/json.h"
#include "core/app_handle.h"
#include "core/app_state.h"
#include "core/dispatcher.h"
#include "launch/launch_pipeline.h"
#include "platform/line_reader.h"
#include "platform/process.h"
#include "platform/run_command.h"
#include "quiet_stdout.h"
#include "served_world.h"
#include "support/fake_credential_store.h"
#include "support/fake_game.h"
#include "support/fixture_server.h"
#include "support/headless_backend.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kelo::Json;

constexpr std::size_t kObjects = 4000;
constexpr std::size_t kLibraries = 100;
constexpr int kRounds = 15;
constexpr const char* kVersion = "1.20.1";

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The version, its client jar (FakeGame as the main class), libraries and assets.
struct World : kelo::bench::ServedWorld {
    std::string overrides;

    World() {
        Json objects = Json::object();
        for (std::size_t i = 0; i < kObjects; ++i) {
            std::string body = "asset object " + std::to_string(i);
            const std::string hash = kelo::sha1_hex(body);
            objects["minecraft/bench/" + std::to_string(i) + ".bin"] = {{"hash", hash}, {"size", body.size()}};
            put("/resources/" + hash.substr(0, 2) + "/" + hash, std::move(body));
        }
        const std::string index = Json{{"objects", objects}}.dump();
        put("/meta/indexes/bench.json", index);

        Json libraries = Json::array();
        for (std::size_t i = 0; i < kLibraries; ++i) {
            const std::string name = "bench" + std::to_string(i);
            const std::string path = "/libraries/org/bench/" + name + "/1.0/" + name + "-1.0.jar";
            std::string body = kelo::test::jar_builder().file("org/bench/" + name + ".txt", name).bytes();
            libraries.push_back(
                {{"name", "org.bench:" + name + ":1.0"},
                 {"downloads",
                  {{"artifact",
                    {{"url", server.url(path)}, {"sha1", kelo::sha1_hex(body)}, {"size", body.size()}}}}}});
            put(path, std::move(body));
        }
        const std::string client = kelo::test::jar_builder({{"Main-Class", "FakeGame"}})
                                       .file("FakeGame.class", kelo::test::fake_game_class_bytes())
                                       .bytes();
        const std::string client_sha1 = kelo::sha1_hex(client);
        put("/meta/client.jar", client);
        const Json version = {
            {"id", kVersion},
            {"type", "release"},
            {"mainClass", "FakeGame"},
            {"javaVersion", {{"component", "java-runtime-gamma"}, {"majorVersion", 17}}},
            {"arguments",
             {{"game",
               {"--username", "${auth_player_name}", "--version", "${version_name}", "--gameDir", "${game_directory}",
                "--assetsDir", "${assets_root}", "--assetIndex", "${assets_index_name}"}},
              {"jvm", {"-cp", "${classpath}"}}}},
            {"assets", "bench"},
            {"assetIndex",
             {{"id", "bench"}, {"url", server.url("/meta/indexes/bench.json")}, {"sha1", kelo::sha1_hex(index)}}},
            {"downloads",
             {{"client", {{"url", server.url("/meta/client.jar")}, {"sha1", client_sha1}, {"size", client.size()}}}}},
            {"libraries", libraries},
        };
        put_version(version);
        overrides = serve();
    }
};

// Stamps the launch's progress stages and the game's first line with the time they arrive.
class StampingEvents final : public kelo::core::EventSink {
public:
    void emit(std::string_view event, const Json& payload) override {
        const auto now = Clock::now();
        std::lock_guard lock(mutex_);
        if (event == "launch-progress") {
            const std::string status = payload.at("status").get<std::string>();
            stages_.try_emplace(status, now);
            if (status == "finished") finished_.notify_all();
        } else if (event == "minecraft-log") {
            if (!first_line_) first_line_ = now;
        }
    }

    void reset() {
        std::lock_guard lock(mutex_);
        stages_.clear();
        first_line_.reset();
    }

    // Waits for the session's end ("finished"); false after a minute.
    bool wait_finished() {
        std::unique_lock lock(mutex_);
        return finished_.wait_for(lock, std::chrono::minutes(1), [this] { return stages_.contains("finished"); });
    }

    std::optional<Clock::time_point> stage(const std::string& status) const {
        std::lock_guard lock(mutex_);
        const auto found = stages_.find(status);
        if (found == stages_.end()) return std::nullopt;
        return found->second;
    }

    std::optional<Clock::time_point> first_line() const {
        std::lock_guard lock(mutex_);
        return first_line_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::map<std::string, Clock::time_point> stages_;
    std::optional<Clock::time_point> first_line_;
};

// The App over a data folder in `dir`, every host served by the world.
struct Backend {
    explicit Backend(const fs::path& data_dir, const kelo::net::Endpoints& endpoints)
        : data(data_dir),
          app(kelo::app::AppInputs{
              .data_dir = data,
              .endpoints = endpoints,
              .settings = kelo::core::LauncherState{},
              .events = events,
              .opener = opener,
              .total_memory = [] { return std::optional<std::uint64_t>(kelo::core::headless::kEightGiB); },
              .start = Clock::now(),
              .credentials = std::make_unique<kelo::test::FakeCredentialStore>(),
              .spawn = [this](std::function<void()> task) { threads.spawn()(std::move(task)); }}),
          state(app.state()) {}

    kelo::core::CommandReply call(std::string name, const Json& body = Json::object()) {
        return app.call(std::move(name), body);
    }

    fs::path data;
    StampingEvents events;
    kelo::test::RecordingOpener opener;
    kelo::app::App app;
    kelo::core::AppState& state;
    kelo::core::headless::ThreadSpawner threads;  // last: its tasks end before what they use goes
};

// Times of one launch, from the dispatch of `launch_game`.
struct LaunchTimes {
    double spawned_ms = 0;     // the "success" event: the game process has been spawned
    double answered_ms = 0;    // the command's answer
    double first_line_ms = 0;  // the game's first output line at the event sink
    std::map<std::string, double> stages;
};

LaunchTimes launch_once(Backend& backend, const std::string& profile_id) {
    backend.events.reset();
    const auto start = Clock::now();
    const auto reply = backend.call("launch_game", {{"versionId", kVersion}, {"profileId", profile_id}});
    const auto answered = Clock::now();
    if (!reply.ok) throw std::runtime_error("launch_game failed: " + reply.text);
    if (!backend.events.wait_finished()) throw std::runtime_error("the game did not finish");
    LaunchTimes times;
    times.answered_ms = ms_between(start, answered);
    const auto spawned = backend.events.stage("success");
    const auto first_line = backend.events.first_line();
    if (!spawned || !first_line) throw std::runtime_error("no success event or no game output");
    times.spawned_ms = ms_between(start, *spawned);
    times.first_line_ms = ms_between(start, *first_line);
    for (const char* stage : {"installing_version", "installing_assets", "installing_libraries", "launching"})
        if (const auto at = backend.events.stage(stage)) times.stages[stage] = ms_between(start, *at);
    return times;
}

// A bare `java -version`, run and captured as the launch's own probe does it.
double java_version_ms(const std::string& java) {
    kelo::platform::Command probe;
    probe.program = java;
    probe.args = {"-version"};
    const auto start = Clock::now();
    const auto output = kelo::platform::run_and_capture(probe);
    const auto end = Clock::now();
    if (!output || output->exit_code != 0) throw std::runtime_error("java -version failed");
    return ms_between(start, end);
}

// The command, started without the launcher, to its first output line; the rest is drained.
double bare_first_line_ms(kelo::platform::Command command) {
    command.stdout_mode = kelo::platform::Stdio::pipe;
    command.stderr_mode = kelo::platform::Stdio::null;
    const auto start = Clock::now();
    auto process = kelo::platform::spawn(command);
    if (!process) throw std::runtime_error("spawn failed: " + process.error());
    kelo::platform::LineReader reader(process->take_stdout());
    if (!reader.next_line()) throw std::runtime_error("the bare game printed nothing");
    const auto first = Clock::now();
    while (reader.next_line()) {
    }
    (void)process->wait();
    return ms_between(start, first);
}

// The game's command line from the launcher's last "[LAUNCH] " log line: each part in double
// quotes, none of them holding a quote.
kelo::platform::Command logged_command(const fs::path& log, const fs::path& working_dir) {
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line))
        if (line.starts_with("[LAUNCH] \"")) last = line;
    if (last.empty()) throw std::runtime_error("no [LAUNCH] line");
    std::vector<std::string> parts;
    for (std::size_t at = last.find('"'); at != std::string::npos;) {
        const std::size_t end = last.find('"', at + 1);
        parts.push_back(last.substr(at + 1, end - at - 1));
        at = last.find('"', end + 1);
    }
    kelo::platform::Command command;
    command.program = parts.front();
    command.args.assign(parts.begin() + 1, parts.end());
    command.working_dir = working_dir;
    return command;
}

std::string system_java() {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(':', at), list.size());
        const fs::path candidate = fs::path(list.substr(at, end - at)) / "java";
        if (access(candidate.c_str(), X_OK) == 0) return fs::canonical(candidate).string();
        at = end + 1;
    }
    throw std::runtime_error("no java on PATH");
}

using kelo::bench::QuietStdout;

}  // namespace

int main() try {
    kelo::test::TempDir dir;
    const fs::path log = dir / "launcher-stdout.log";
    QuietStdout quiet(log);
    FILE* out = quiet.report();

    World world;
    auto endpoints = kelo::net::Endpoints::with_overrides(world.overrides);
    if (!endpoints) throw std::runtime_error(endpoints.error());
    const std::string java = system_java();
    Backend backend(dir / ".kelo", *endpoints);
    (**backend.state.launcher_state.lock()).javaPath = java;
    const auto added = backend.call("add_offline_profile", {{"username", "Steve"}});
    if (!added.ok) throw std::runtime_error(added.text);
    const std::string profile_id = Json::parse(backend.call("get_profiles").text).at(0).at("id").get<std::string>();

    // The first launch installs everything; it is not part of the comparison.
    const LaunchTimes install = launch_once(backend, profile_id);
    std::fflush(stdout);
    const kelo::platform::Command bare = logged_command(log, backend.data / "instances" / kVersion);

    std::vector<double> probe, spawned, answered, first_line, bare_first;
    std::map<std::string, std::vector<double>> stages;
    for (int round = 0; round < kRounds; ++round) {
        // The probe runs before the launch in even rounds and after it in odd ones.
        if (round % 2 == 0) probe.push_back(java_version_ms(java));
        const LaunchTimes warm = launch_once(backend, profile_id);
        if (round % 2 == 1) probe.push_back(java_version_ms(java));
        spawned.push_back(warm.spawned_ms);
        answered.push_back(warm.answered_ms);
        first_line.push_back(warm.first_line_ms);
        for (const auto& [stage, ms] : warm.stages) stages[stage].push_back(ms);
        bare_first.push_back(bare_first_line_ms(bare));
    }

    const double java_ms = median(probe);
    const double spawn_ms = median(spawned);
    const double difference = spawn_ms - java_ms;
    std::fprintf(out, "version %s: %zu asset objects, %zu libraries, java %s\n", kVersion, kObjects, kLibraries,
                 java.c_str());
    std::fprintf(out, "first launch (installs, not compared): %.1f ms to the spawn\n", install.spawned_ms);
    std::fprintf(out, "warm launch, medians of %d rounds, from the dispatch of launch_game:\n", kRounds);
    const auto row = [out](const std::string& what, double ms) {
        std::fprintf(out, "  %-34s%7.1f ms\n", what.c_str(), ms);
    };
    for (const char* stage : {"installing_version", "installing_assets", "installing_libraries", "launching"})
        if (stages.contains(stage))
            std::fprintf(out, "  \"%s\" event%*s%7.1f ms\n", stage, static_cast<int>(26 - std::strlen(stage)), "",
                         median(stages[stage]));
    row("game process spawned (\"success\")", spawn_ms);
    row("launch_game answered", median(answered));
    row("game's first output line", median(first_line));
    std::fprintf(out,
                 "  cross-check: the same command started bare prints its first line after %.1f ms, so the\n"
                 "  game started about %.1f ms after the dispatch\n",
                 median(bare_first), median(first_line) - median(bare_first));
    std::fprintf(out, "bare java -version (the launch runs one as its probe): %.1f ms\n", java_ms);
    std::fprintf(out, "warm launch to spawn %.1f ms - java -version %.1f ms = %.1f ms (target < 100 ms): %s\n",
                 spawn_ms, java_ms, difference, difference < 100.0 ? "met" : "missed");
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "warm launch benchmark failed: %s\n", error.what());
    return 1;
}
