// Fetches 2,000 generated files of 1 to 64 KiB from a fixture server on 127.0.0.1 with the
// download engine and with `curl --parallel --parallel-max 50`, and prints the time ratio. The
// server runs in a process of its own, on the cores of `--server-cpus LIST` when given, so
// that neither fetch pays for the serving.
// Usage: bench_download [--server-cpus LIST] [benchmark options]
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>

#include "base/digest.h"
#include "net/download_engine.h"
#include "server_process.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

namespace {

using kelo::net::DownloadEngine;
using kelo::net::DownloadJob;

constexpr std::size_t kFiles = 2000;

struct File {
    std::string path;
    std::string body;
    std::string sha1;
};

// The same files every run: sizes from 1 to 64 KiB, bytes from a seeded generator.
std::vector<File> make_files() {
    std::mt19937 generator(20260101);
    std::uniform_int_distribution<std::size_t> size(1024, 64 * 1024);
    std::vector<File> files;
    files.reserve(kFiles);
    for (std::size_t i = 0; i < kFiles; ++i) {
        File file;
        file.path = "/objects/" + std::to_string(i % 256) + "/" + std::to_string(i);
        file.body.resize(size(generator));
        for (char& c : file.body) c = static_cast<char>(generator());
        file.sha1 = kelo::sha1_hex(file.body);
        files.push_back(std::move(file));
    }
    return files;
}

// Serves `files` until the parent lets it go; tells the parent its base URL.
void serve(const std::vector<File>& files, const kelo::bench::ServerProcess::Ready& ready) {
    std::map<std::string, const std::string*> bodies;
    for (const auto& file : files) bodies.emplace(file.path, &file.body);
    kelo::test::FixtureServer server;
    server.route_prefix("/objects/", [&bodies](const kelo::test::RecordedRequest& request) {
        auto found = bodies.find(request.path);
        if (found == bodies.end()) return kelo::test::Reply::text("not found", 404);
        kelo::test::Reply reply;
        reply.body = *found->second;
        return reply;
    });
    ready(server.base_url());
}

struct Fixture {
    explicit Fixture(const std::optional<cpu_set_t>& server_cpus)
        : files(make_files()),
          server(server_cpus, [this](const kelo::bench::ServerProcess::Ready& ready) { serve(files, ready); }) {}

    std::string url(const File& file) const { return server.message() + file.path; }

    std::vector<File> files;
    kelo::bench::ServerProcess server;
};

void run_engine(const Fixture& fixture, const std::filesystem::path& folder) {
    std::vector<DownloadJob> jobs;
    jobs.reserve(kFiles);
    for (std::size_t i = 0; i < kFiles; ++i) {
        const File& file = fixture.files[i];
        jobs.push_back({fixture.url(file), folder / std::to_string(i), file.sha1, 3});
    }
    DownloadEngine engine;
    auto result = engine.start(std::move(jobs)).wait();
    if (!result) throw std::runtime_error(result.error());
}

void run_curl(const Fixture& fixture, const std::filesystem::path& folder, const std::filesystem::path& config) {
    {
        std::ofstream out(config);
        for (std::size_t i = 0; i < kFiles; ++i)
            out << "url = \"" << fixture.url(fixture.files[i]) << "\"\n"
                << "output = \"" << (folder / std::to_string(i)).string() << "\"\n";
    }
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        execlp("curl", "curl", "--silent", "--show-error", "--no-progress-meter", "--fail", "--parallel",
               "--parallel-max", "50", "--config", config.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("curl failed");
}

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

// Each iteration fetches everything with the engine and then with curl, so that both see the
// same machine load; the counters are the medians over the iterations.
void BM_EngineVersusCurl(benchmark::State& state, const Fixture& fixture) {
    kelo::test::TempDir engine_dir;
    kelo::test::TempDir curl_dir;
    std::vector<double> engine_ms, curl_ms, ratios;
    for (auto _ : state) {
        engine_ms.push_back(elapsed_ms([&] { run_engine(fixture, engine_dir.path()); }));
        curl_ms.push_back(elapsed_ms([&] { run_curl(fixture, curl_dir.path(), curl_dir / "urls.txt"); }));
        ratios.push_back(engine_ms.back() / curl_ms.back());
    }
    state.counters["engine_ms"] = median(engine_ms);
    state.counters["curl_ms"] = median(curl_ms);
    state.counters["ratio"] = median(ratios);
}

// Keeps the counters of the comparison for the summary line.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_name.function_name == "BM_EngineVersusCurl" && run.counters.count("ratio"))
                counters = run.counters;
    }
    benchmark::UserCounters counters;
};

}  // namespace

int main(int argc, char** argv) {
    const auto server_cpus = kelo::bench::take_server_cpus(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Forked while this process has no thread of its own.
    const Fixture fixture(server_cpus);
    benchmark::RegisterBenchmark("BM_EngineVersusCurl",
                                 [&fixture](benchmark::State& state) { BM_EngineVersusCurl(state, fixture); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(7);
    std::printf("cores: engine and curl %s, server %s\n", kelo::bench::own_cpu_list().c_str(),
                fixture.server.cores().c_str());
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (reporter.counters.empty()) return 0;
    std::printf(
        "download of %zu files (1-64 KiB): engine %.0f ms, curl --parallel --parallel-max 50 "
        "%.0f ms, engine/curl ratio %.2f (medians)\n",
        kFiles, double(reporter.counters["engine_ms"]), double(reporter.counters["curl_ms"]),
        double(reporter.counters["ratio"]));
    return 0;
}
