// Fetches 2,000 generated files of 1 to 64 KiB from a fixture server on 127.0.0.1 with the
// download engine and with `curl --parallel --parallel-max 50`, and prints the time ratio.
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

struct Fixture {
    Fixture() : files(make_files()) {
        for (const auto& file : files) bodies.emplace(file.path, &file.body);
        server.route_prefix("/objects/", [this](const kelo::test::RecordedRequest& request) {
            auto found = bodies.find(request.path);
            if (found == bodies.end()) return kelo::test::Reply::text("not found", 404);
            kelo::test::Reply reply;
            reply.body = *found->second;
            return reply;
        });
    }

    std::vector<File> files;
    std::map<std::string, const std::string*> bodies;
    kelo::test::FixtureServer server;
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void run_engine(const std::filesystem::path& folder) {
    std::vector<DownloadJob> jobs;
    jobs.reserve(kFiles);
    for (std::size_t i = 0; i < kFiles; ++i) {
        const File& file = fixture().files[i];
        jobs.push_back({fixture().server.url(file.path), folder / std::to_string(i), file.sha1, 3});
    }
    DownloadEngine engine;
    auto result = engine.start(std::move(jobs)).wait();
    if (!result) throw std::runtime_error(result.error());
}

void run_curl(const std::filesystem::path& folder, const std::filesystem::path& config) {
    {
        std::ofstream out(config);
        for (std::size_t i = 0; i < kFiles; ++i)
            out << "url = \"" << fixture().server.url(fixture().files[i].path) << "\"\n"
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
void BM_EngineVersusCurl(benchmark::State& state) {
    kelo::test::TempDir engine_dir;
    kelo::test::TempDir curl_dir;
    std::vector<double> engine_ms, curl_ms, ratios;
    for (auto _ : state) {
        engine_ms.push_back(elapsed_ms([&] { run_engine(engine_dir.path()); }));
        curl_ms.push_back(elapsed_ms([&] { run_curl(curl_dir.path(), curl_dir / "urls.txt"); }));
        ratios.push_back(engine_ms.back() / curl_ms.back());
    }
    state.counters["engine_ms"] = median(engine_ms);
    state.counters["curl_ms"] = median(curl_ms);
    state.counters["ratio"] = median(ratios);
}

BENCHMARK(BM_EngineVersusCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

// Keeps the counters of the comparison for the summary line.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    fixture();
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
