// Installs a synthetic version (4,000 asset objects of 1 to 256 KiB and 100 libraries) from a
// fixture server on 127.0.0.1 into an empty data folder, in a child process, and compares the
// wall time with `curl --parallel --parallel-max 50` fetching the same URLs; then installs
// again with everything present, and reports the install's peak resident memory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/digest.h"
#include "base/json.h"
#include "install/install_assets.h"
#include "install/install_libraries.h"
#include "install/install_version.h"
#include "install/resolve_version.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using kelo::Json;

constexpr std::size_t kObjects = 4000;
constexpr std::size_t kLibraries = 100;
constexpr const char* kVersion = "1.20.1";

struct World {
    kelo::test::FixtureServer server;
    std::map<std::string, std::string> files;  // server path → body
    std::uint64_t bytes = 0;
    std::string overrides;

    void put(const std::string& path, std::string body) {
        bytes += body.size();
        files[path] = std::move(body);
    }

    World() {
        std::mt19937_64 generator(20261215);
        const auto random_body = [&](std::size_t size) {
            std::string body(size, '\0');
            for (char& c : body) c = static_cast<char>(generator());
            return body;
        };
        // Sizes spread evenly on a log scale from 1 KiB to 256 KiB.
        std::uniform_real_distribution<double> exponent(10.0, 18.0);
        Json objects = Json::object();
        for (std::size_t i = 0; i < kObjects; ++i) {
            std::string body = random_body(static_cast<std::size_t>(std::exp2(exponent(generator))));
            const std::string hash = kelo::sha1_hex(body);
            objects["objects/" + std::to_string(i)] = {{"hash", hash}, {"size", body.size()}};
            put("/resources/" + hash.substr(0, 2) + "/" + hash, std::move(body));
        }
        const std::string index = Json{{"objects", objects}}.dump();
        put("/meta/indexes/bench.json", index);

        Json libraries = Json::array();
        for (std::size_t i = 0; i < kLibraries; ++i) {
            const std::string name = "bench" + std::to_string(i);
            const std::string path = "/libraries/org/bench/" + name + "/1.0/" + name + "-1.0.jar";
            std::string body = random_body(64 * 1024);
            libraries.push_back({{"name", "org.bench:" + name + ":1.0"},
                                 {"downloads", {{"artifact", {{"url", server.url(path)}, {"sha1", kelo::sha1_hex(body)}}}}}});
            put(path, std::move(body));
        }
        std::string client = random_body(1024 * 1024);
        const std::string client_sha1 = kelo::sha1_hex(client);
        put("/meta/client.jar", std::move(client));
        const Json version = {
            {"id", kVersion},
            {"type", "release"},
            {"mainClass", "net.minecraft.client.main.Main"},
            {"assets", "bench"},
            {"assetIndex", {{"id", "bench"}, {"url", server.url("/meta/indexes/bench.json")}, {"sha1", kelo::sha1_hex(index)}}},
            {"downloads", {{"client", {{"url", server.url("/meta/client.jar")}, {"sha1", client_sha1}}}}},
            {"libraries", libraries},
        };
        const std::string document = version.dump();
        put("/meta/version.json", document);
        const Json manifest = {{"versions", {{{"id", kVersion}, {"type", "release"}, {"url", server.url("/meta/version.json")},
                                              {"sha1", kelo::sha1_hex(document)}}}}};
        put("/meta/mc/game/version_manifest_v2.json", manifest.dump());

        server.route_prefix("/", [this](const kelo::test::RecordedRequest& request) {
            const auto found = files.find(request.path);
            if (found == files.end()) return kelo::test::Reply::text("not found", 404);
            kelo::test::Reply reply;
            reply.body = found->second;
            return reply;
        });
        overrides = Json{{"manifest", server.url("/meta")}, {"resources", server.url("/resources")},
                         {"libraries", server.url("/libraries")}}
                        .dump();
    }
};

// The child: one install of the version; writes its own wall time in ms to `report`.
int install_child(const char* root, const char* overrides, const char* report) {
    auto endpoints = kelo::net::Endpoints::with_overrides(overrides);
    if (!endpoints) return 2;
    const auto start = Clock::now();
    kelo::install::SharedHttpClient shared;
    const kelo::install::InstallServices services{shared.get(), *endpoints};
    kelo::install::Launcher launcher(root, "java");
    if (!kelo::install::resolve_version(launcher, kVersion, "vanilla", "")) return 3;
    auto done = kelo::install::install_version(launcher, services);
    if (done) done = kelo::install::install_assets(launcher, services);
    if (done) done = kelo::install::install_libraries(launcher, services);
    if (!done) {
        std::fprintf(stderr, "install failed: %s\n", done.error().c_str());
        return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::ofstream(report) << ms;
    return 0;
}

struct ChildRun {
    double wall_ms = 0;
    long peak_kib = 0;
};

ChildRun run_child(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
    return {ms, usage.ru_maxrss};
}

double read_ms(const std::filesystem::path& report) {
    double ms = 0;
    std::ifstream(report) >> ms;
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--install-child") == 0) return install_child(argv[2], argv[3], argv[4]);

    World world;
    kelo::test::TempDir dir;
    const std::string self = "/proc/self/exe";
    char executable[4096] = {};
    if (readlink(self.c_str(), executable, sizeof executable - 1) < 0) return 1;

    const auto config = dir / "curl.txt";
    {
        std::ofstream out(config);
        std::size_t i = 0;
        for (const auto& [path, body] : world.files)
            out << "url = \"" << world.server.url(path) << "\"\noutput = \"" << (dir / "curl" / std::to_string(i++)).string() << "\"\n";
    }
    std::filesystem::create_directories(dir / "curl");
    const ChildRun curl = run_child({"curl", "--silent", "--show-error", "--fail", "--parallel", "--parallel-max", "50",
                                     "--config", config.string()});

    const auto root = dir / "data";
    const auto report = dir / "install-ms.txt";
    const ChildRun first = run_child({executable, "--install-child", root.string(), world.overrides, report.string()});
    const ChildRun second = run_child({executable, "--install-child", root.string(), world.overrides, report.string()});
    const double second_ms = read_ms(report);

    std::printf("files: %zu (%.1f MB): %zu asset objects, %zu libraries, index, client, documents\n", world.files.size(),
                static_cast<double>(world.bytes) / 1e6, kObjects, kLibraries);
    std::printf("empty data folder: install %.1f ms, curl --parallel-max 50 %.1f ms, install/curl ratio %.2f (target <= 1.25)\n",
                first.wall_ms, curl.wall_ms, first.wall_ms / curl.wall_ms);
    std::printf("everything present: install %.1f ms (target < 100 ms), process %.1f ms\n", second_ms, second.wall_ms);
    std::printf("peak resident memory of the install: %.1f MB (target < 64 MB)\n",
                static_cast<double>(std::max(first.peak_kib, second.peak_kib)) / 1024.0);
    return 0;
}
