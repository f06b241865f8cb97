// get_versions over a cached manifest of 800 versions, 100 instance folders and 50 version
// folders; the target is under 10 ms per call, with no request made before it answers.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "install/versions/game_version_list.h"
#include "support/fixture_server.h"
#include "support/manifest_fixtures.h"
#include "support/temp_dir.h"

namespace {

using namespace kelo;

// The folders are written once per benchmark run, outside the timed loop. The manifest path is
// routed to "{}" so that any request is answered and counted rather than failing.
struct Fixture {
    test::TempDir data;
    test::FixtureServer server;
    install::VersionListSources sources;

    Fixture() {
        std::vector<test::ManifestVersion> versions;
        const char* types[] = {"release", "snapshot", "old_beta", "old_alpha"};
        // Ids follow "1.<i/10>.<i%10>", so i = 123 gives "1.12.3". All 800 are distinct, and the
        // four types take 200 each.
        for (int i = 0; i < 800; ++i)
            versions.push_back({"1." + std::to_string(i / 10) + "." + std::to_string(i % 10), types[i % 4],
                                "2020-01-01T00:00:00+00:00"});
        test::write_file(data / "version_manifest.json", test::version_manifest_json(versions));
        for (int i = 0; i < 100; ++i)
            test::write_file(
                data / "instances" / ("pack-" + std::to_string(i)) / "instance.json",
                R"({"name":"Pack )" + std::to_string(i) + R"(","inheritsFrom":"1.20.1","loader":"fabric"})");
        // These 50 ids, 1.0.0 to 1.4.9, repeat the first 50 manifest ids, so every version folder
        // matches a manifest entry.
        for (int i = 0; i < 50; ++i) {
            const auto id = "1." + std::to_string(i / 10) + "." + std::to_string(i % 10);
            test::write_file(data / "versions" / id / (id + ".json"), R"({"id":")" + id + R"("})");
        }
        server.route(std::string(install::kVersionManifestPath), test::Reply::json("{}"));
        sources.data_dir = data.path();
        sources.client = net::HttpClient::create().value();
        sources.manifest_url = server.url(install::kVersionManifestPath);
        // Dropping the task means the background refresh never runs, so it cannot make a request
        // or add time.
        sources.spawn = [](std::function<void()>) {};  // the refresh is not measured
    }
};

void BM_GetVersionsFromCache(benchmark::State& state) {
    Fixture f;
    const auto filters = []() -> Result<install::VersionFilters> {
        return install::VersionFilters{true, false, false};
    };
    for (auto _ : state) {
        auto list = install::get_versions(f.sources, filters);
        // Throwing on a missing or empty list ends the benchmark, so timings of a failed call are
        // never reported.
        if (!list || list->empty()) throw std::runtime_error("no list");
        benchmark::DoNotOptimize(list);
    }
    // Checked once after every iteration: a request during any call fails the whole benchmark.
    if (f.server.request_count() != 0) state.SkipWithError("a request was made before answering");
}
BENCHMARK(BM_GetVersionsFromCache)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
