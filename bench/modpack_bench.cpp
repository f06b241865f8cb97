// Imports `.mrpack` archives by size and compares each with a baseline in the same run, by
// alternating rounds (medians):
// - listed downloads (100 and 1,000 files of 16 KiB) against a sequential `curl` fetching the
//   same addresses over one connection;
// - override files (1,000 and 20,000 entries of 1 KiB, no listed download) against `unzip`
//   extracting the same entries;
// - large files (200 of 512 KiB) against the sequential `curl`, with the growth of the peak
//   resident memory, which must not follow the file size (also given for 200 of 16 KiB).
// For each size pair it prints the ratio at both sizes and the extra cost of one more file
// from the small size to the large, the import's against the baseline's.
// The files are served by a process of its own, on the cores of `--server-cpus LIST` when
// given, so that neither fetch pays for the serving.
// Usage: bench_modpack [--server-cpus LIST] [--files N,M] [--overrides N,M] [--rounds R]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/digest.h"
#include "base/json.h"
#include "core/app_state.h"
#include "instances/modpacks/modpack_commands.h"
#include "quiet_stdout.h"
#include "server_process.h"
#include "support/modpack_fixtures.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kelo::Json;

constexpr std::size_t kLargeFiles = 200;

struct Sizes {
    std::size_t files_small = 100, files_large = 1000;
    std::size_t overrides_small = 1000, overrides_large = 20000;
    int rounds = 5;
};

struct Pack {
    std::vector<std::string> urls;
    std::string archive;
    fs::path archive_file;  // the archive on disk, for unzip
};

std::string random_body(std::mt19937& generator, std::size_t size) {
    std::string body(size, '\0');
    for (char& c : body) c = static_cast<char>(generator());
    return body;
}

Json index_of(const Json& files) {
    return {{"formatVersion", 1}, {"name", "Bench"}, {"dependencies", {{"minecraft", "1.20.1"}}}, {"files", files}};
}

// `count` files of `size` bytes (seeded, the same every run) served by `service`, and the pack.
Json make_listed_pack(kelo::test::PackServer& service, std::size_t count, std::size_t size, const std::string& tag) {
    std::mt19937 generator(20261215);
    Json urls = Json::array();
    Json files = Json::array();
    for (std::size_t i = 0; i < count; ++i) {
        std::string body = random_body(generator, size);
        const std::string name = tag + "/mod-" + std::to_string(i) + ".jar";
        urls.push_back(service.put_file(name, body));
        files.push_back(kelo::test::modrinth_file("mods/mod-" + std::to_string(i) + ".jar", urls.back(), body));
    }
    const std::string archive = kelo::test::mrpack(index_of(files), {{"overrides/config/a.txt", "a"}});
    return {{"urls", urls}, {"archive", kelo::base64_encode(archive)}};
}

Pack read_listed_pack(const Json& served) {
    Pack pack;
    for (const auto& url : served.at("urls")) pack.urls.push_back(url.get<std::string>());
    auto archive = kelo::base64_decode(served.at("archive").get<std::string>());
    if (!archive) throw std::runtime_error("the server process sent no pack");
    pack.archive = std::move(*archive);
    return pack;
}

// `count` override files of 1 KiB in folders of 100, as a pack's configs and resources are.
Pack make_override_pack(std::size_t count, const fs::path& folder) {
    std::mt19937 generator(20261216);
    kelo::test::PackEntries entries;
    for (std::size_t i = 0; i < count; ++i)
        entries.emplace_back(
            "overrides/config/group-" + std::to_string(i / 100) + "/file-" + std::to_string(i) + ".cfg",
            random_body(generator, 1024));
    Pack pack;
    pack.archive = kelo::test::mrpack(index_of(Json::array()), entries);
    pack.archive_file = folder / ("overrides-" + std::to_string(count) + ".mrpack");
    std::ofstream(pack.archive_file, std::ios::binary) << pack.archive;
    return pack;
}

long status_kib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(key)) return std::stol(line.substr(std::string(key).size()));
    return 0;
}

// Resets the peak to the current resident size.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double elapsed_ms(const std::function<void()>& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void run_child(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
}

void run_curl(const Pack& pack, const fs::path& folder) {
    const fs::path config = folder / "urls.txt";
    {
        std::ofstream out(config);
        for (std::size_t i = 0; i < pack.urls.size(); ++i)
            out << "url = \"" << pack.urls[i] << "\"\noutput = \"" << (folder / std::to_string(i)).string() << "\"\n";
    }
    run_child({"curl", "--silent", "--show-error", "--fail", "--config", config.string()});
}

void run_unzip(const Pack& pack, const fs::path& folder) {
    run_child({"unzip", "-q", "-o", pack.archive_file.string(), "overrides/*", "-d", folder.string()});
}

struct Measure {
    double import_ms = 0;
    double baseline_ms = 0;
    double ratio = 0;
    double peak_growth_mib = 0;
};

using Baseline = void (*)(const Pack&, const fs::path&);

Measure measure(const Pack& pack, Baseline baseline, int rounds) {
    kelo::test::TempDir dir;
    const fs::path data = dir / ".kelo";
    kelo::core::AppState state{data, kelo::core::LauncherState{}};
    const kelo::instances::modpacks::ModpackTarget target{data, kelo::net::Endpoints()};
    std::vector<double> imports, baselines, ratios;
    long peak_growth_kib = 0;
    for (int round = 0; round < rounds; ++round) {
        fs::remove_all(data / "instances");
        fs::remove_all(data / "versions");
        std::string archive = pack.archive;
        reset_peak();
        const long before = status_kib("VmRSS:");
        imports.push_back(elapsed_ms([&] {
            auto id = kelo::instances::modpacks::import_modpack(state, target, "Bench.mrpack", std::move(archive));
            if (!id) throw std::runtime_error(id.error());
        }));
        peak_growth_kib = std::max(peak_growth_kib, status_kib("VmHWM:") - before);
        const fs::path out = dir / ("baseline-" + std::to_string(round));
        fs::create_directories(out);
        baselines.push_back(elapsed_ms([&] { baseline(pack, out); }));
        fs::remove_all(out);
        ratios.push_back(imports.back() / baselines.back());
    }
    return {median(imports), median(baselines), median(ratios), static_cast<double>(peak_growth_kib) / 1024.0};
}

// What the check every listed file takes costs alone: the SHA-1 of `count` bodies of `size`
// bytes, fed in pieces of 16 KiB as they come off a connection (medians of `rounds`).
double sha1_alone_ms(std::size_t count, std::size_t size, int rounds) {
    std::mt19937 generator(20261217);
    const std::string body = random_body(generator, size);
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round)
        times.push_back(elapsed_ms([&] {
            for (std::size_t i = 0; i < count; ++i) {
                kelo::Sha1Hasher hasher;
                for (std::size_t at = 0; at < body.size(); at += 16 * 1024)
                    hasher.update(std::string_view(body).substr(at, 16 * 1024));
                if (hasher.finish_hex().empty()) throw std::runtime_error("no digest");
            }
        }));
    return median(times);
}

// The two sizes of one kind of file and what one more file costs between them.
void report_pair(FILE* out, const char* kind, const char* baseline, std::size_t small_count, const Measure& small,
                 std::size_t large_count, const Measure& large, double ratio_target, bool per_file_target) {
    for (const auto& [count, m] : {std::pair{small_count, small}, std::pair{large_count, large}})
        std::fprintf(out, "%zu %s: import %.1f ms, %s %.1f ms, ratio %.2f\n", count, kind, m.import_ms, baseline,
                     m.baseline_ms, m.ratio);
    const double more = static_cast<double>(large_count - small_count);
    const double import_per_file = (large.import_ms - small.import_ms) / more;
    const double baseline_per_file = (large.baseline_ms - small.baseline_ms) / more;
    std::fprintf(
        out, "%s from %zu to %zu: one more file costs the import %.3f ms, %s %.3f ms, %.2fx%s; ratio at %zu %.2f",
        kind, small_count, large_count, import_per_file, baseline, baseline_per_file,
        import_per_file / baseline_per_file, per_file_target ? " (target <= 1.0)" : "", large_count, large.ratio);
    if (ratio_target > 0) std::fprintf(out, " (target <= %.1f)", ratio_target);
    std::fprintf(out, "\n");
}

std::pair<std::size_t, std::size_t> parse_pair(const char* text) {
    std::size_t a = 0, b = 0;
    if (std::sscanf(text, "%zu,%zu", &a, &b) != 2 || a == 0 || b <= a)
        throw std::runtime_error(std::string("expected SMALL,LARGE: ") + text);
    return {a, b};
}

}  // namespace

int main(int argc, char** argv) {
    const auto server_cpus = kelo::bench::take_server_cpus(argc, argv);
    Sizes sizes;
    try {
        for (int i = 1; i < argc; i += 2) {
            if (i + 1 >= argc) throw std::runtime_error("missing value");
            if (std::strcmp(argv[i], "--files") == 0)
                std::tie(sizes.files_small, sizes.files_large) = parse_pair(argv[i + 1]);
            else if (std::strcmp(argv[i], "--overrides") == 0)
                std::tie(sizes.overrides_small, sizes.overrides_large) = parse_pair(argv[i + 1]);
            else if (std::strcmp(argv[i], "--rounds") == 0) sizes.rounds = std::max(1, std::atoi(argv[i + 1]));
            else throw std::runtime_error(std::string("unknown option ") + argv[i]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr,
                     "%s\nusage: bench_modpack [--server-cpus LIST] [--files N,M] [--overrides N,M] [--rounds R]\n",
                     e.what());
        return 2;
    }
    // Forked while this process has no thread of its own; one server for every pack.
    const kelo::bench::ServerProcess server(server_cpus, [&](const kelo::bench::ServerProcess::Ready& ready) {
        kelo::test::PackServer service;
        Json packs{{"few", make_listed_pack(service, sizes.files_small, 16 * 1024, "few")},
                   {"many", make_listed_pack(service, sizes.files_large, 16 * 1024, "many")},
                   {"small", make_listed_pack(service, kLargeFiles, 16 * 1024, "small")},
                   {"large", make_listed_pack(service, kLargeFiles, 512 * 1024, "large")}};
        ready(packs.dump());
    });
    const Json served = Json::parse(server.message());
    kelo::test::TempDir work;
    const Pack few_overrides = make_override_pack(sizes.overrides_small, work.path());
    const Pack many_overrides = make_override_pack(sizes.overrides_large, work.path());
    kelo::bench::QuietStdout quiet(work / "stdout.log");  // the [SERVERS] and [OPTIONS] lines
    FILE* out = quiet.report();
    std::fprintf(out, "cores: import and baselines %s, server %s; medians of %d rounds\n",
                 kelo::bench::own_cpu_list().c_str(), server.cores().c_str(), sizes.rounds);

    const Measure few = measure(read_listed_pack(served.at("few")), run_curl, sizes.rounds);
    const Measure many = measure(read_listed_pack(served.at("many")), run_curl, sizes.rounds);
    report_pair(out, "listed downloads of 16 KiB", "sequential curl", sizes.files_small, few, sizes.files_large, many,
                1.2, true);
    const Measure few_o = measure(few_overrides, run_unzip, sizes.rounds);
    const Measure many_o = measure(many_overrides, run_unzip, sizes.rounds);
    report_pair(out, "override files of 1 KiB", "unzip", sizes.overrides_small, few_o, sizes.overrides_large, many_o,
                0, false);
    const Measure small = measure(read_listed_pack(served.at("small")), run_curl, sizes.rounds);
    const Measure large = measure(read_listed_pack(served.at("large")), run_curl, sizes.rounds);
    for (const auto& [label, m] : {std::pair{"200 x 16 KiB", small}, std::pair{"200 x 512 KiB", large}})
        std::fprintf(out, "%s: import %.1f ms, sequential curl %.1f ms, ratio %.2f, peak memory growth %.1f MiB\n",
                     label, m.import_ms, m.baseline_ms, m.ratio, m.peak_growth_mib);
    const double hashing = sha1_alone_ms(kLargeFiles, 512 * 1024, sizes.rounds);
    std::fprintf(out, "200 x 512 KiB: their SHA-1 alone %.1f ms, %.2fx of the sequential curl's run\n", hashing,
                 hashing / large.baseline_ms);
    std::fprintf(
        out,
        "modpack import: %zu listed %.2f (target <= 1.2), one more file %.2fx curl's (target <= 1.0); "
        "200 x 512 KiB %.2f (target <= 1.1); %zu overrides %.2fx unzip, one more %.2fx; peak growth %.1f MiB "
        "for 3.1 MiB of files, %.1f MiB for 100 MiB\n",
        sizes.files_large, many.ratio, ((many.import_ms - few.import_ms) / (many.baseline_ms - few.baseline_ms)),
        large.ratio, sizes.overrides_large, many_o.ratio,
        ((many_o.import_ms - few_o.import_ms) / (many_o.baseline_ms - few_o.baseline_ms)), small.peak_growth_mib,
        large.peak_growth_mib);
    return 0;
}
