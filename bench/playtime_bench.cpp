// The play-time record at two sizes, 2,500 and 20,000 versions, and at its 4 MiB limit:
// get_playtime_summary (answered on the dispatcher's thread) and the end of a session (read,
// add, write under the lock), medians of 7 runs each. The figure to compare is the ratio of the
// two sizes in the same run: linear is 8x.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/json_writer.h"
#include "launch/playtime.h"
#include "support/temp_dir.h"

namespace {

using namespace kelo;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;

// A record of `versions` versions with ids as loaders name theirs.
launch::PlaytimeStore record_of(std::size_t versions) {
    launch::PlaytimeStore store;
    for (std::size_t i = 0; i < versions; ++i) {
        const std::string id = "fabric-loader-0.16." + std::to_string(i / 100) + "-1.21." + std::to_string(i % 100);
        store.totalSeconds += 3600 + i;
        store.versions[id] = 3600 + i;
        store.lastPlayed[id] = 1700000000 + i;
    }
    return store;
}

// The most versions whose file stays within the limit.
std::size_t versions_at_the_limit() {
    std::size_t low = 1, high = 200000;
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (write_json_pretty(to_json(record_of(middle))).size() <= launch::kPlaytimeLimit) low = middle;
        else high = middle - 1;
    }
    return low;
}

template <class Work>
double median_ms(Work&& work) {
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Figures {
    std::size_t versions;
    std::uintmax_t bytes;
    double summary_ms;
    double session_ms;
};

Figures measure(std::size_t versions) {
    test::TempDir data;
    test::write_file(launch::playtime_path(data.path()), write_json_pretty(to_json(record_of(versions))));
    const auto bytes = std::filesystem::file_size(launch::playtime_path(data.path()));
    const double summary = median_ms([&] {
        const Json answer = launch::get_playtime_summary(data.path());
        if (answer["versions"].size() != versions) std::abort();
    });
    const double session = median_ms([&] { launch::add_playtime_session(data.path(), "1.21.1", 60, 1800000000); });
    if (launch::load_playtime(data.path()).versions.size() != versions + 1) std::abort();
    return {versions, bytes, summary, session};
}

}  // namespace

int main() {
    const Figures small = measure(2500);
    const Figures large = measure(20000);
    const Figures limit = measure(versions_at_the_limit() - 1);  // room for the session's own version
    for (const Figures& f : {small, large, limit})
        std::printf("%zu versions (%ju bytes): summary %.2f ms, session %.2f ms\n", f.versions, f.bytes, f.summary_ms,
                    f.session_ms);
    std::printf(
        "playtime: 20,000/2,500 versions summary %.1fx, session %.1fx (linear 8x); at the 4 MiB limit "
        "(%zu versions) summary %.0f ms, session %.0f ms\n",
        large.summary_ms / small.summary_ms, large.session_ms / small.session_ms, limit.versions, limit.summary_ms,
        limit.session_ms);
}
