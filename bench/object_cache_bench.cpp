// Placing the same 100 files into a second instance through the object cache: no request and
// under 50 ms in all (hard links), against plain copies of the same files as the baseline.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "instances/cache/object_cache.h"
#include "net/http_client.h"
#include "quiet_stdout.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

namespace {

using namespace kelo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 100;

// Converts the steady-clock time elapsed since `start` into milliseconds as a double, so
// sub-millisecond placements still show in the report.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// For the same index, file_url and subpath name the same file, so the second instance asks for
// exactly the URLs the first one already fetched and the cache can answer them.
std::string file_url(const test::FixtureServer& server, int i) {
    return server.url("/mods/m" + std::to_string(i) + ".jar");
}
std::string subpath(int i) { return "mods/m" + std::to_string(i) + ".jar"; }

}  // namespace

int main() {
    test::TempDir dir;
    const fs::path data = dir / ".kelo";
    test::FixtureServer server;
    for (int i = 0; i < kFiles; ++i)
        server.route("/mods/m" + std::to_string(i) + ".jar", test::Reply::text(std::string(256 * 1024 + i, 'j')));
    const auto client = net::HttpClient::create().value();
    bench::QuietStdout quiet(dir / "stdout.log");

    // The first instance's downloads fill the object cache; their requests are left out of the
    // count below.
    for (int i = 0; i < kFiles; ++i)
        if (!instances::download_instance_file(data, client, "first", file_url(server, i), subpath(i))) return 1;
    const std::size_t requests_before = server.request_count();

    const auto cached_start = Clock::now();
    for (int i = 0; i < kFiles; ++i)
        if (!instances::download_instance_file(data, client, "second", file_url(server, i), subpath(i))) return 1;
    const double cached_ms = ms_since(cached_start);
    // Only requests made while placing the second instance are counted, so zero means every file
    // was answered from the cache.
    const std::size_t requests = server.request_count() - requests_before;

    const auto copy_start = Clock::now();
    for (int i = 0; i < kFiles; ++i) {
        // The baseline places the same files into a third instance, "copied", by copying each
        // cached object byte for byte.
        const fs::path target = data / "instances" / "copied" / subpath(i);
        fs::create_directories(target.parent_path());
        fs::copy_file(instances::object_path(data, file_url(server, i)), target,
                      fs::copy_options::overwrite_existing);
    }
    const double copy_ms = ms_since(copy_start);

    std::fprintf(quiet.report(), "cached placement of %d files: %.2f ms, %zu requests (target: under 50 ms, 0)\n",
                 kFiles, cached_ms, requests);
    std::fprintf(quiet.report(), "plain copies of the same files: %.2f ms\n", copy_ms);
    std::fprintf(quiet.report(), "object cache: %.2f ms for %d files, %.2fx the copies, %zu requests\n", cached_ms,
                 kFiles, cached_ms / copy_ms, requests);
    // The exit status is 0 only when both targets hold: placement under 50 ms and no requests.
    return cached_ms < 50 && requests == 0 ? 0 : 1;
}
