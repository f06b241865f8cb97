// Imports a 200-file .mrpack whose files sit on a fixture server on 127.0.0.1, and compares the
// wall time (medians of alternating rounds) with a sequential `curl` fetching the same 200
// addresses over one connection. Done for small and for large files: the growth of the peak
// resident memory during an import is printed for both and must not follow the file size.
// The server runs in a process of its own, on the cores of `--server-cpus LIST` when given, so
// that neither fetch pays for the serving.
// Usage: bench_modpack [--server-cpus LIST]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/json.h"
#include "core/app_state.h"
#include "instances/modpacks/modpack_commands.h"
#include "quiet_stdout.h"
#include "server_process.h"
#include "support/modpack_fixtures.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kFiles = 200;
constexpr int kRounds = 7;

struct Pack {
    std::vector<std::string> urls;
    std::string archive;
};

// 200 files of `size` bytes (seeded, the same every run) served by `service`, and the pack.
kelo::Json make_pack(kelo::test::PackServer& service, std::size_t size, const std::string& tag) {
    std::mt19937 generator(20261215);
    kelo::Json urls = kelo::Json::array();
    kelo::Json files = kelo::Json::array();
    for (std::size_t i = 0; i < kFiles; ++i) {
        std::string body(size, '\0');
        for (char& c : body) c = static_cast<char>(generator());
        const std::string name = tag + "/mod-" + std::to_string(i) + ".jar";
        urls.push_back(service.put_file(name, body));
        files.push_back(kelo::test::modrinth_file("mods/mod-" + std::to_string(i) + ".jar", urls.back(), body));
    }
    const std::string archive = kelo::test::mrpack(
        {{"formatVersion", 1}, {"name", "Bench"}, {"dependencies", {{"minecraft", "1.20.1"}}}, {"files", files}},
        {{"overrides/config/a.txt", "a"}});
    return {{"urls", urls}, {"archive", kelo::base64_encode(archive)}};
}

Pack read_pack(const kelo::Json& served) {
    Pack pack;
    for (const auto& url : served.at("urls")) pack.urls.push_back(url.get<std::string>());
    auto archive = kelo::base64_decode(served.at("archive").get<std::string>());
    if (!archive) throw std::runtime_error("the server process sent no pack");
    pack.archive = std::move(*archive);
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

void run_curl(const Pack& pack, const fs::path& folder) {
    const fs::path config = folder / "urls.txt";
    {
        std::ofstream out(config);
        for (std::size_t i = 0; i < pack.urls.size(); ++i)
            out << "url = \"" << pack.urls[i] << "\"\noutput = \"" << (folder / std::to_string(i)).string() << "\"\n";
    }
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        execlp("curl", "curl", "--silent", "--show-error", "--fail", "--config", config.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("curl failed");
}

struct Measure {
    double import_ms = 0;
    double curl_ms = 0;
    double ratio = 0;
    double peak_growth_mib = 0;
};

Measure measure(const Pack& pack) {
    kelo::test::TempDir dir;
    const fs::path data = dir / ".kelo";
    kelo::core::AppState state{data, kelo::core::LauncherState{}};
    const kelo::instances::modpacks::ModpackTarget target{data, kelo::net::Endpoints()};
    std::vector<double> imports, curls, ratios;
    long peak_growth_kib = 0;
    for (int round = 0; round < kRounds; ++round) {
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
        const fs::path curl_dir = dir / ("curl-" + std::to_string(round));
        fs::create_directories(curl_dir);
        curls.push_back(elapsed_ms([&] { run_curl(pack, curl_dir); }));
        fs::remove_all(curl_dir);
        ratios.push_back(imports.back() / curls.back());
    }
    return {median(imports), median(curls), median(ratios), static_cast<double>(peak_growth_kib) / 1024.0};
}

}  // namespace

int main(int argc, char** argv) {
    const auto server_cpus = kelo::bench::take_server_cpus(argc, argv);
    if (argc != 1) {
        std::fprintf(stderr, "usage: bench_modpack [--server-cpus LIST]\n");
        return 2;
    }
    // Forked while this process has no thread of its own; one server for both packs.
    const kelo::bench::ServerProcess server(server_cpus, [](const kelo::bench::ServerProcess::Ready& ready) {
        kelo::test::PackServer service;
        const kelo::Json small = make_pack(service, 16 * 1024, "small");
        const kelo::Json large = make_pack(service, 512 * 1024, "large");
        ready(kelo::Json{{"small", small}, {"large", large}}.dump());
    });
    const kelo::Json served = kelo::Json::parse(server.message());
    kelo::test::TempDir logs;
    kelo::bench::QuietStdout quiet(logs / "stdout.log");  // the [SERVERS] and [OPTIONS] lines
    std::fprintf(quiet.report(), "cores: import and curl %s, server %s\n", kelo::bench::own_cpu_list().c_str(),
                 server.cores().c_str());
    const Measure small = measure(read_pack(served.at("small")));
    const Measure large = measure(read_pack(served.at("large")));
    for (const auto& [label, m] : {std::pair{"200 x 16 KiB", small}, std::pair{"200 x 512 KiB", large}})
        std::fprintf(
            quiet.report(),
            "%s: import %.1f ms, sequential curl %.1f ms, ratio %.2f (target <= 1.1), peak memory growth %.1f MiB\n",
            label, m.import_ms, m.curl_ms, m.ratio, m.peak_growth_mib);
    std::fprintf(quiet.report(),
                 "modpack import: ratio %.2f / %.2f (target <= 1.1); peak growth %.1f MiB for 3.1 MiB of files, "
                 "%.1f MiB for 100 MiB\n",
                 small.ratio, large.ratio, small.peak_growth_mib, large.peak_growth_mib);
    return 0;
}
