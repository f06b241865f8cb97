// list_screenshots over 3,000 files of 1 to 4 MiB: the resident memory it adds stays under
// twice the size of its answer (the 300 newest files as data addresses).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "instances/screenshots/screenshots.h"
#include "support/temp_dir.h"

namespace {

using namespace kelo;
namespace fs = std::filesystem;

constexpr int kFiles = 3000;

// The peak resident set of the process so far, in bytes.
std::uint64_t peak_resident_bytes() {
    // VmHWM is the process's peak resident size in kB; it is scaled to bytes, and 0 is returned if
    // the line is absent.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    return 0;
}

// VmRSS is the current resident size, read the same way.
std::uint64_t resident_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    return 0;
}

// Sparse files: their size is real, their blocks are not, so the set-up costs no disk.
bool make_screenshot(const fs::path& path, off_t size, std::int64_t modified) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // ftruncate sets the length without writing any data; futimens sets both the access and the
    // modification time to `modified`; the file counts as made only if both calls succeed.
    const bool sized = ::ftruncate(fd, size) == 0;
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    const bool timed = ::futimens(fd, times) == 0;
    ::close(fd);
    return sized && timed;
}

}  // namespace

int main() {
    test::TempDir dir;
    const fs::path data = dir / ".kelo";
    for (int i = 0; i < kFiles; ++i) {
        // Every third file goes to the shared screenshots folder and the rest are spread over
        // seven packs by i % 7; for example, i = 3 is shared and i = 8 goes to pack-1.
        const fs::path folder = i % 3 == 0 ? data / "screenshots"
                                           : data / "instances" / ("pack-" + std::to_string(i % 7)) / "screenshots";
        fs::create_directories(folder);
        // Sizes run from 1 MiB up to just under 4 MiB; for example, i = 1 gives 1,048,576 + 7,919
        // bytes.
        const off_t size = (off_t{1} << 20) + static_cast<off_t>((i * 7919) % (3 << 20));
        // Because 37 and 3000 share no factor, (i * 37) % 3000 is a permutation of 0 to 2999, so
        // every file gets its own modification time and "newest" has no ties.
        if (!make_screenshot(folder / ("shot-" + std::to_string(i) + ".png"), size,
                             1'600'000'000 + (i * 37) % kFiles))
            return 1;
    }

    // The resident size is read just before the collection and the peak just after, so `added`
    // spans the call; it is clamped to 0 if the peak is not above the starting size.
    const std::uint64_t before = resident_bytes();
    const auto shots = instances::collect_screenshots(data);
    const std::uint64_t peak = peak_resident_bytes();
    // The answer's size is taken as the bytes in the four strings of each returned screenshot.
    std::uint64_t answer = 0;
    for (const auto& shot : shots)
        answer += shot.id.size() + shot.instance_id.size() + shot.file_name.size() + shot.data_url.size();
    const std::uint64_t added = peak > before ? peak - before : 0;
    const double ratio = static_cast<double>(added) / static_cast<double>(answer);

    std::printf("%zu screenshots answered out of %d files\n", shots.size(), kFiles);
    std::printf("answer: %.1f MiB, resident memory added at the peak: %.1f MiB (target: under 2x)\n",
                answer / 1048576.0, added / 1048576.0);
    std::printf("list_screenshots: %.1f MiB resident for a %.1f MiB answer, %.2fx\n", added / 1048576.0,
                answer / 1048576.0, ratio);
    // Success needs exactly 300 screenshots returned and a ratio below 2.
    return shots.size() == 300 && ratio < 2 ? 0 : 1;
}
