// Fetches 2,000 generated files of 1 to 64 KiB from a fixture server on 127.0.0.1, once with
// the download engine and once with `curl --parallel --parallel-max 50`, and prints the ratio.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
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
        execlp("curl", "curl", "--silent", "--show-error", "--no-progress-meter", "--fail",
               "--parallel", "--parallel-max", "50", "--config", config.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("curl failed");
}

void BM_DownloadEngine(benchmark::State& state) {
    kelo::test::TempDir dir;
    for (auto _ : state) run_engine(dir.path());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFiles));
}

void BM_CurlParallel(benchmark::State& state) {
    kelo::test::TempDir dir;
    for (auto _ : state) run_curl(dir.path(), dir / "urls.txt");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFiles));
}

BENCHMARK(BM_DownloadEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CurlParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Keeps the real time per iteration of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    fixture();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto engine = reporter.times.find("BM_DownloadEngine");
    const auto curl = reporter.times.find("BM_CurlParallel");
    if (engine == reporter.times.end() || curl == reporter.times.end()) return 0;
    std::printf("download of %zu files (1-64 KiB): engine %.1f ms, curl --parallel-max 50 %.1f ms, "
                "engine/curl ratio %.2f\n",
                kFiles, engine->second, curl->second, engine->second / curl->second);
    return 0;
}
