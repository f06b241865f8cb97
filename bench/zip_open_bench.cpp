// Opening a zip (its directory read, the bytes outside its entries searched, deflated entries
// with data descriptors inflated, every header walked) at two sizes, 8x apart, against reading
// the same file once a block at a time: many entries, a long stub in front, and deflated entries whose sizes
// follow their data (written by Python's zipfile to a pipe). Linear cost keeps the ratio to the
// plain read flat; the figure printed is its growth from the small to the large size.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace {

using namespace kelo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;

template <typename F>
double median_ms(F&& run) {
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[kRounds / 2];
}

// Open time over plain read time, for the file.
double ratio(const fs::path& file) {
    // Every byte read once, a block at a time: the least any check of the whole file costs.
    const double read = median_ms([&] {
        std::ifstream in(file, std::ios::binary);
        std::string block(64 * 1024, '\0');
        std::uintmax_t total = 0;
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
            total += static_cast<std::uintmax_t>(in.gcount());
        if (total != fs::file_size(file)) std::abort();
    });
    const double open = median_ms([&] {
        if (!archive::ArchiveReader::open_file(file)) std::abort();
    });
    std::printf("  %-28s %10ju bytes: open %8.1f ms, read %7.1f ms, ratio %.2f\n", file.filename().c_str(),
                static_cast<std::uintmax_t>(fs::file_size(file)), open, read, open / read);
    return open / read;
}

void entries(const fs::path& file, int count) {
    test::ZipBuilder builder;
    for (int i = 0; i < count; ++i) builder.file("f/" + std::to_string(i), "x", test::ZipMethod::stored);
    builder.write(file);
}

void stub(const fs::path& file, std::size_t size) {
    std::string bytes(size, '#');
    bytes += test::ZipBuilder().file("a.txt", "a").bytes();
    std::ofstream(file, std::ios::binary) << bytes;
}

// Deflated entries of 1 MiB of varied text each, their sizes in data descriptors.
void descriptors(const fs::path& file, int count) {
    const std::string script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.stdout.buffer, 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for i in range(" +
        std::to_string(count) +
        "):\n"
        "        with z.open('f/%d' % i, 'w') as entry:\n"
        "            entry.write(b''.join(b'line %d of %d\\n' % (j, i) for j in range(80000)))\n";
    std::ofstream(file.string() + ".py") << script;
    // Through a pipe, which zipfile cannot seek back in.
    if (std::system(("python3 '" + file.string() + ".py' | cat > '" + file.string() + "'").c_str()) != 0)
        std::abort();
}

}  // namespace

int main() {
    test::TempDir dir;
    struct Pair {
        const char* label;
        double small;
        double large;
    };
    std::vector<Pair> pairs;
    entries(dir / "entries-20k.zip", 20000);
    entries(dir / "entries-160k.zip", 160000);
    pairs.push_back({"entries", ratio(dir / "entries-20k.zip"), ratio(dir / "entries-160k.zip")});
    stub(dir / "stub-16m.zip", 16u << 20);
    stub(dir / "stub-128m.zip", 128u << 20);
    pairs.push_back({"stub", ratio(dir / "stub-16m.zip"), ratio(dir / "stub-128m.zip")});
    descriptors(dir / "descriptors-8.zip", 8);
    descriptors(dir / "descriptors-64.zip", 64);
    pairs.push_back({"descriptors", ratio(dir / "descriptors-8.zip"), ratio(dir / "descriptors-64.zip")});
    std::string summary = "zip open, growth of the open/read ratio from 1x to 8x (linear: about 1):";
    for (const auto& pair : pairs) {
        char part[64];
        std::snprintf(part, sizeof part, " %s %.2f", pair.label, pair.large / pair.small);
        summary += part;
    }
    std::printf("%s\n", summary.c_str());
}
