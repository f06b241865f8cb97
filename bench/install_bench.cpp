// Installs a synthetic version (asset objects of 1 to 256 KiB, 4,000 and then 40,000 of them,
// and 100 libraries) from a fixture server on 127.0.0.1 into an empty data folder, in a child
// process, and compares the wall time (medians of alternating rounds) with `curl --parallel
// --parallel-max 50` fetching the same URLs; then installs again with everything present, and
// again with the assets' marker removed (the index read and every object looked for, nothing
// fetched); reports the install's phases and peak resident memory, and from the smaller count
// to the larger what one more object costs the install against curl. The server runs in a
// process of its own, on the cores of `--server-cpus LIST` when given, so that neither fetch
// pays for the serving.
// Usage: bench_install [--server-cpus LIST] [--objects N[,M]] [--rounds R]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/digest.h"
#include "base/json.h"
#include "install/assets/install_assets.h"
#include "install/libraries/install_libraries.h"
#include "install/versions/install_version.h"
#include "install/versions/resolve_version.h"
#include "served_world.h"
#include "server_process.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using kelo::Json;

constexpr std::size_t kLibraries = 100;
constexpr const char* kVersion = "1.20.1";

// Builds every served file inside the server process: a seeded asset index of `objects_count`
// objects, 100 library jars, a 1 MiB client jar and a version that points at all of them through
// the server's own URLs.
struct World : kelo::bench::ServedWorld {
    std::string overrides;

    explicit World(std::size_t objects_count) {
        // A fixed seed, so each run serves the same bodies, sizes and hashes for a given object
        // count.
        std::mt19937_64 generator(20261215);
        const auto random_body = [&](std::size_t size) {
            std::string body(size, '\0');
            for (char& c : body) c = static_cast<char>(generator());
            return body;
        };
        // Sizes from 1 KiB to 256 KiB on a log scale, more small files than large ones
        // (about 150 MB in all).
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // The exponent lies in [10, 18), so sizes run from 1,024 bytes to just under 256 KiB;
        // raising the uniform draw to 1.35 lowers it, so small files are more likely: a draw of
        // 0.5 gives 0.5^1.35 ≈ 0.392, an exponent of about 13.14 and a body of about 9,000 bytes.
        const auto size_exponent = [&] { return 10.0 + 8.0 * std::pow(unit(generator), 1.35); };
        Json objects = Json::object();
        for (std::size_t i = 0; i < objects_count; ++i) {
            // The cast truncates the power of two to whole bytes.
            std::string body = random_body(static_cast<std::size_t>(std::exp2(size_exponent())));
            const std::string hash = kelo::sha1_hex(body);
            // The index lists each object under a name of its own, with the hash and size the
            // install checks the fetched body against.
            objects["objects/" + std::to_string(i)] = {{"hash", hash}, {"size", body.size()}};
            // Bodies are stored by hash, under a folder named by the hash's first two hex digits.
            put("/resources/" + hash.substr(0, 2) + "/" + hash, std::move(body));
        }
        // The index is dumped once, and the same string is both served and hashed for the
        // version's assetIndex sha1, so the digest matches the bytes the install fetches.
        const std::string index = Json{{"objects", objects}}.dump();
        put("/meta/indexes/bench.json", index);

        Json libraries = Json::array();
        for (std::size_t i = 0; i < kLibraries; ++i) {
            const std::string name = "bench" + std::to_string(i);
            const std::string path = "/libraries/org/bench/" + name + "/1.0/" + name + "-1.0.jar";
            // Each library is a 64 KiB random jar whose URL and SHA-1 go into the version's
            // library list.
            std::string body = random_body(64 * 1024);
            libraries.push_back(
                {{"name", "org.bench:" + name + ":1.0"},
                 {"downloads", {{"artifact", {{"url", server.url(path)}, {"sha1", kelo::sha1_hex(body)}}}}}});
            put(path, std::move(body));
        }
        std::string client = random_body(1024 * 1024);
        const std::string client_sha1 = kelo::sha1_hex(client);
        put("/meta/client.jar", std::move(client));
        // The assets id "bench" is also the name of the marker file `bench.installed` that
        // run_size removes for the third install of each round.
        const Json version = {
            {"id", kVersion},
            {"type", "release"},
            {"mainClass", "net.minecraft.client.main.Main"},
            {"assets", "bench"},
            {"assetIndex",
             {{"id", "bench"}, {"url", server.url("/meta/indexes/bench.json")}, {"sha1", kelo::sha1_hex(index)}}},
            {"downloads", {{"client", {{"url", server.url("/meta/client.jar")}, {"sha1", client_sha1}}}}},
            {"libraries", libraries},
        };
        // The version and every file are put before serve() is called; its result is kept as the
        // endpoint overrides passed to each install child.
        put_version(version);
        overrides = serve();
    }

    // What the bench needs of the server: the overrides and every URL it serves.
    std::string description() const {
        // `files` and `bytes` come from ServedWorld; this JSON is what run_size parses from the
        // server's message to build curl's URL list and the size line.
        Json urls = Json::array();
        for (const auto& [path, body] : files) urls.push_back(server.url(path));
        return Json{{"overrides", overrides}, {"urls", urls}, {"bytes", bytes}}.dump();
    }
};

// The high-water mark of this process's resident memory since its exec, in KiB.
long peak_resident_kib() {
    // The line reads like "VmHWM:   12345 kB"; stol skips the leading spaces and stops at the next
    // one, giving 12345. Without such a line the result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}

// The child: one install of the version; writes its own wall time in ms, its peak resident
// memory in KiB and the three phases' times in ms to `report`.
int install_child(const char* root, const char* overrides, const char* report) {
    // A failed parse of the overrides exits with 2, which run_child turns into an exception in the
    // parent.
    auto endpoints = kelo::net::Endpoints::with_overrides(overrides);
    if (!endpoints) return 2;
    const auto start = Clock::now();
    // The timer starts before the HTTP client and launcher are built, so their setup counts
    // towards the version phase.
    kelo::install::SharedHttpClient shared;
    const kelo::install::InstallServices services{shared.get(), *endpoints};
    kelo::install::Launcher launcher(root, "java");
    if (!kelo::install::resolve_version(launcher, kVersion, "vanilla", "")) return 3;
    // Each phase runs only if the ones before it succeeded; the first error is printed and the
    // child exits with 1.
    auto done = kelo::install::install_version(launcher, services);
    const auto t1 = Clock::now();
    if (done) done = kelo::install::install_assets(launcher, services);
    const auto t2 = Clock::now();
    if (done) done = kelo::install::install_libraries(launcher, services);
    const auto t3 = Clock::now();
    if (!done) {
        std::fprintf(stderr, "install failed: %s\n", done.error().c_str());
        return 1;
    }
    const auto ms = [](Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); };
    // Five numbers separated by spaces: total ms, peak KiB and the three phase times, in the order
    // read_report reads them.
    std::ofstream(report) << ms(t3 - start) << ' ' << peak_resident_kib() << ' ' << ms(t1 - start) << ' '
                          << ms(t2 - t1) << ' ' << ms(t3 - t2);
    return 0;
}

struct ChildRun {
    double wall_ms = 0;
};

// Runs `args` as a child process and returns its wall time, which includes fork and exec; the argv
// pointers point into `args`, which outlives the wait. A nonzero exit or a death by signal throws.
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
    waitpid(child, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
    return {ms};
}

struct Report {
    double ms = 0;
    long peak_kib = 0;
    double version_ms = 0;
    double assets_ms = 0;
    double libraries_ms = 0;
};

// A missing or short report leaves the fields it lacks at zero.
Report read_report(const std::filesystem::path& report) {
    Report out;
    std::ifstream(report) >> out.ms >> out.peak_kib >> out.version_ms >> out.assets_ms >> out.libraries_ms;
    return out;
}

// Takes the element at size/2, so an even count gives the upper of the two middle values: for {1,
// 2, 3, 4} it returns 3. `rounds` is at least 1, so no list is empty here.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct SizeRun {
    std::size_t objects = 0;
    double curl_ms = 0;
    double install_ms = 0;
    double ratio = 0;  // the median of the rounds' ratios
    double version_ms = 0, assets_ms = 0, libraries_ms = 0;
    double present_ms = 0;
    // The assets phase only, as measured inside the third install's process.
    double checked_ms = 0;  // everything present but the marker: the index read, each object looked for
    long peak_kib = 0;
};

SizeRun run_size(std::size_t objects, const std::optional<cpu_set_t>& server_cpus, int rounds,
                 const char* executable) {
    // Forked while this process has no thread of its own.
    const kelo::bench::ServerProcess server(server_cpus, [objects](const kelo::bench::ServerProcess::Ready& ready) {
        const World world(objects);
        ready(world.description());
    });
    const Json served = Json::parse(server.message());
    const std::string overrides = served.at("overrides").get<std::string>();
    std::vector<std::string> urls;
    for (const auto& url : served.at("urls")) urls.push_back(url.get<std::string>());
    kelo::test::TempDir dir;

    // Rounds alternate the two fetches; the medians are compared.
    std::vector<double> curl_ms, install_ms, ratios, present_ms, checked_ms, version_ms, assets_ms, libraries_ms;
    SizeRun run;
    run.objects = objects;
    // Each round fetches with curl into a fresh folder, then installs three times into one data
    // folder: empty, complete, and complete without the assets marker.
    for (int round = 0; round < rounds; ++round) {
        const auto folder = dir / ("round" + std::to_string(round));
        const auto config = folder / "curl.txt";
        // curl does not create output folders, so the folder its config writes into must exist
        // first.
        std::filesystem::create_directories(folder / "curl");
        {
            std::ofstream out(config);
            std::size_t i = 0;
            for (const auto& url : urls)
                out << "url = \"" << url << "\"\noutput = \"" << (folder / "curl" / std::to_string(i++)).string()
                    << "\"\n";
        }
        // curl's time is measured from outside, like the first install's, so both include process
        // start-up.
        curl_ms.push_back(run_child({"curl", "--silent", "--show-error", "--no-progress-meter", "--fail",
                                     "--parallel", "--parallel-max", "50", "--config", config.string()})
                              .wall_ms);
        std::filesystem::remove_all(folder / "curl");
        const auto root = folder / "data";
        const auto report = folder / "install.txt";
        install_ms.push_back(
            run_child({executable, "--install-child", root.string(), overrides, report.string()}).wall_ms);
        // A per-round ratio: an install of 1,250 ms against curl's 1,000 ms gives 1.25, the
        // target's limit.
        ratios.push_back(install_ms.back() / curl_ms.back());
        const Report empty = read_report(report);
        // The peak kept is the highest over every round's first two installs.
        run.peak_kib = std::max(run.peak_kib, empty.peak_kib);
        version_ms.push_back(empty.version_ms);
        assets_ms.push_back(empty.assets_ms);
        libraries_ms.push_back(empty.libraries_ms);
        // The second install finds everything present; its in-process time from the report is
        // kept, not run_child's.
        run_child({executable, "--install-child", root.string(), overrides, report.string()});
        const Report present = read_report(report);
        present_ms.push_back(present.ms);
        run.peak_kib = std::max(run.peak_kib, present.peak_kib);
        // Without the marker, the third install reads the index and looks for every object, all of
        // which are already on disk, so nothing is fetched.
        std::filesystem::remove(root / "assets" / "indexes" / "bench.installed");
        run_child({executable, "--install-child", root.string(), overrides, report.string()});
        checked_ms.push_back(read_report(report).assets_ms);
        // Removed so the next round starts from an empty data folder again.
        std::filesystem::remove_all(folder);
    }
    run.curl_ms = median(curl_ms);
    run.install_ms = median(install_ms);
    run.ratio = median(ratios);
    run.version_ms = median(version_ms);
    run.assets_ms = median(assets_ms);
    run.libraries_ms = median(libraries_ms);
    run.present_ms = median(present_ms);
    run.checked_ms = median(checked_ms);

    std::printf("%zu objects: files %zu (%.1f MB); cores: install and curl %s, server %s\n", objects, urls.size(),
                served.at("bytes").get<double>() / 1e6, kelo::bench::own_cpu_list().c_str(), server.cores().c_str());
    std::printf(
        "%zu objects, empty data folder (medians of %d): install %.1f ms, curl --parallel-max 50 %.1f ms, "
        "install/curl ratio %.2f (target <= 1.25)\n",
        objects, rounds, run.install_ms, run.curl_ms, run.ratio);
    std::printf(
        "%zu objects, its phases (medians, inside the install's process): version and client %.1f ms, assets %.1f ms "
        "(%.2fx curl's whole run), libraries %.1f ms\n",
        objects, run.version_ms, run.assets_ms, run.assets_ms / run.curl_ms, run.libraries_ms);
    std::printf("%zu objects, everything present: install %.1f ms (target < 100 ms)\n", objects, run.present_ms);
    // The per-1,000 figure scales by the object count: 40 ms for 4,000 objects gives 10 ms per
    // 1,000.
    std::printf("%zu objects, every object present, no marker: assets %.1f ms, %.2f ms per 1,000 objects\n", objects,
                run.checked_ms, run.checked_ms * 1000.0 / static_cast<double>(objects));
    std::printf("%zu objects, peak resident memory of the install: %.1f MiB (target < 64 MB)\n", objects,
                static_cast<double>(run.peak_kib) / 1024.0);
    std::fflush(stdout);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    // Install-child mode is recognised only by exactly four arguments after the program name, and
    // is checked before any option parsing.
    if (argc == 5 && std::strcmp(argv[1], "--install-child") == 0) return install_child(argv[2], argv[3], argv[4]);

    const auto server_cpus = kelo::bench::take_server_cpus(argc, argv);
    std::vector<std::size_t> counts{4000, 40000};
    int rounds = 5;
    bool usage = false;
    // Options come in pairs; a flag with no value after it sets `usage`.
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc) {
            usage = true;
        } else if (std::strcmp(argv[i], "--objects") == 0) {
            counts.clear();
            std::size_t a = 0, b = 0;
            // "4000" gives one count; "4000,40000" gives two; "5000,1000" keeps only 5000 and is
            // then rejected because two were read; "0" leaves no count and is rejected.
            const int read = std::sscanf(argv[i + 1], "%zu,%zu", &a, &b);
            if (read >= 1 && a > 0) counts.push_back(a);
            if (read == 2 && b > a) counts.push_back(b);
            usage = usage || counts.empty() || (read == 2 && counts.size() != 2);
        } else if (std::strcmp(argv[i], "--rounds") == 0) {
            // atoi returns 0 for text that is not a number, which is then raised to 1.
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else {
            usage = true;
        }
    }
    if (usage) {
        std::fprintf(stderr, "usage: bench_install [--server-cpus LIST] [--objects N[,M]] [--rounds R]\n");
        return 2;
    }
    char executable[4096] = {};
    // readlink writes no terminating NUL; the zeroed buffer and the size minus one keep the path
    // terminated.
    if (readlink("/proc/self/exe", executable, sizeof executable - 1) < 0) return 1;

    std::vector<SizeRun> runs;
    // Each count gets its own server process and World, run in the order given.
    for (const std::size_t count : counts) runs.push_back(run_size(count, server_cpus, rounds, executable));
    if (runs.size() == 2) {
        const SizeRun& a = runs[0];
        const SizeRun& b = runs[1];
        // With 4,000 and 40,000 objects, `more` is 36,000: installs of 2,000 and 11,000 ms give
        // 0.25 ms per extra object. The second count is always the larger, so the subtraction is
        // positive.
        const double more = static_cast<double>(b.objects - a.objects);
        const double install_per = (b.install_ms - a.install_ms) / more;
        const double curl_per = (b.curl_ms - a.curl_ms) / more;
        const double assets_per = (b.assets_ms - a.assets_ms) / more;
        std::printf(
            "from %zu to %zu objects: one more object costs the install %.4f ms (its assets phase %.4f ms), curl "
            "%.4f ms: %.2fx curl's (target <= 1.05); the look without marker %.2f then %.2f ms per 1,000\n",
            a.objects, b.objects, install_per, assets_per, curl_per, install_per / curl_per,
            a.checked_ms * 1000.0 / static_cast<double>(a.objects),
            b.checked_ms * 1000.0 / static_cast<double>(b.objects));
    }
    return 0;
}
