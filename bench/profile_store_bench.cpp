// get_profiles beside a 1 GiB copy kept aside that no key reads, and the first read of a
// 1 GiB profiles.json (set aside once, never read); each list is to stay near that of a store
// without them (under 5 ms), with no growth of resident memory.
#include <benchmark/benchmark.h>

#include <fstream>
#include <stdexcept>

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
    accounts::ProfileStore store(folder.store(), folder.credentials, [] { return kNow; });
    for (auto _ : state) {
        auto read = store.read();
        if (read.profiles.size() != 1) throw std::runtime_error("no list");
        benchmark::DoNotOptimize(read);
    }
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
    for (auto _ : state) {
        state.PauseTiming();
        Folder folder;
        grow(folder.store(), std::uint64_t{1} << 30);
        accounts::ProfileStore store(folder.store(), folder.credentials, [] { return kNow; });
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.read());
    }
}
BENCHMARK(BM_FirstReadOfAGibibyteStore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
