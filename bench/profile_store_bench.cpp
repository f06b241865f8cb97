// get_profiles beside a 1 GiB copy kept aside that no key reads, and the first read of a
// 1 GiB profiles.json (set aside once, never read); each list is to stay near that of a store
// without them (under 5 ms), with no growth of resident memory: the growth of the peak
// resident size and of the proportional set size (PSS) over the store's operations, read from
// /proc, are counters of each benchmark. The store's lines on standard error (one for each
// store set aside) go nowhere while a benchmark runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "accounts/profiles/profile_store.h"
#include "accounts/profiles/store_key.h"
#include "support/fake_credential_store.h"
#include "support/temp_dir.h"

namespace {

using namespace kelo;
using accounts::Profile;

constexpr std::int64_t kNow = 1700000000;

// A sparse file of `size` bytes.
void grow(const std::filesystem::path& path, std::uint64_t size) {
    std::ofstream file(path);
    file.seekp(static_cast<std::streamoff>(size) - 1);
    file.put('A');
}

// Sends std::cerr nowhere for its life.
class SilentStderr {
public:
    SilentStderr() : saved_(std::cerr.rdbuf(&nowhere_)) {}
    ~SilentStderr() { std::cerr.rdbuf(saved_); }
    SilentStderr(const SilentStderr&) = delete;
    SilentStderr& operator=(const SilentStderr&) = delete;

private:
    struct Nowhere : std::streambuf {
        int overflow(int c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    };
    Nowhere nowhere_;
    std::streambuf* saved_;
};

// A "Key:   N kB" line of a /proc file, in KiB.
long proc_kib(const char* file, std::string_view key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(key)) return std::stol(line.substr(key.size()));
    throw std::runtime_error(std::string("no ") + std::string(key) + " in " + file);
}

// Over spans from `start()` to `end()`: the largest growth of the peak resident size within
// one span, and the PSS's growth from the first start to the last end (what stays). The PSS
// also moves by a few pages as other processes map or leave the same libraries.
class MemoryGrowth {
public:
    void start() {
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from the current size
        resident_ = proc_kib("/proc/self/status", "VmRSS:");
        if (!started_) pss_ = proc_kib("/proc/self/smaps_rollup", "Pss:");
        started_ = true;
    }
    void end() {
        peak_growth_ = std::max(peak_growth_, proc_kib("/proc/self/status", "VmHWM:") - resident_);
        pss_growth_ = proc_kib("/proc/self/smaps_rollup", "Pss:") - pss_;
    }
    void report(benchmark::State& state) const {
        state.counters["peak_growth_KiB"] = static_cast<double>(peak_growth_);
        state.counters["pss_growth_KiB"] = static_cast<double>(pss_growth_);
    }

private:
    bool started_ = false;
    long resident_ = 0;
    long pss_ = 0;
    long peak_growth_ = 0;
    long pss_growth_ = 0;
};

struct Folder {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    std::filesystem::path store() const { return dir / "profiles.json"; }

    Folder() {
        credentials.put("kelo-launcher", "profile-encryption-key", "key");
        Profile steve;
        steve.id = "steve-id";
        steve.username = "Steve";
        test::write_file(store(), accounts::encrypt_store_text("key", accounts::profiles_plain_text({steve})));
    }
};

void list(benchmark::State& state, Folder& folder) {
    const SilentStderr silent;
    accounts::ProfileStore store(folder.store(), folder.credentials, [] { return kNow; });
    MemoryGrowth memory;
    memory.start();
    for (auto _ : state) {
        auto read = store.read();
        if (read.profiles.size() != 1) throw std::runtime_error("no list");
        benchmark::DoNotOptimize(read);
    }
    memory.end();
    memory.report(state);
}

void BM_ListAlone(benchmark::State& state) {
    Folder folder;
    list(state, folder);
}
BENCHMARK(BM_ListAlone)->Unit(benchmark::kMillisecond);

void BM_ListBesideAGibibyteCopy(benchmark::State& state) {
    Folder folder;
    grow(folder.dir / "profiles.json.unreadable-1600000000", std::uint64_t{1} << 30);
    list(state, folder);
}
BENCHMARK(BM_ListBesideAGibibyteCopy)->Unit(benchmark::kMillisecond);

void BM_FirstReadOfAGibibyteStore(benchmark::State& state) {
    const SilentStderr silent;
    MemoryGrowth memory;
    for (auto _ : state) {
        state.PauseTiming();
        Folder folder;
        grow(folder.store(), std::uint64_t{1} << 30);
        accounts::ProfileStore store(folder.store(), folder.credentials, [] { return kNow; });
        memory.start();
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.read());
        state.PauseTiming();
        memory.end();
        state.ResumeTiming();
    }
    memory.report(state);
}
BENCHMARK(BM_FirstReadOfAGibibyteStore)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time and counters for the summary line.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    struct Figures {
        double ms = 0;
        benchmark::UserCounters counters;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration)
                figures[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.counters};
    }
    std::map<std::string, Figures> figures;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& f = reporter.figures;
    const char* names[] = {"BM_ListAlone", "BM_ListBesideAGibibyteCopy", "BM_FirstReadOfAGibibyteStore"};
    if (!std::all_of(std::begin(names), std::end(names), [&](const char* name) { return f.count(name); })) return 0;
    const auto& alone = f.at(names[0]);
    const auto& beside = f.at(names[1]);
    const auto& first = f.at(names[2]);
    const auto growth = [](const SummaryReporter::Figures& figures) {
        return std::to_string(static_cast<long>(figures.counters.at("peak_growth_KiB"))) + "/" +
               std::to_string(static_cast<long>(figures.counters.at("pss_growth_KiB")));
    };
    std::printf(
        "profile store: list %.3f ms alone, %.3f ms beside a 1 GiB copy (%.2fx), first read of a 1 GiB store "
        "%.3f ms (%.2fx) (target: under 5 ms, near the plain store's); peak resident/PSS growth %s, %s, %s KiB "
        "(target: none)\n",
        alone.ms, beside.ms, beside.ms / alone.ms, first.ms, first.ms / alone.ms, growth(alone).c_str(),
        growth(beside).c_str(), growth(first).c_str());
    return 0;
}
