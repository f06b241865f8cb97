/*
 * Checks two things. The first is import_writer_gone's verdict on whether a marker's writer has
 * ended. The second is ImportMarkerBeat, which keeps a marker file's modification time fresh
 * through an open descriptor until stop is called. The helpers below read and set that time to the
 * nanosecond, so a refresh can be detected exactly.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "core/import_marker.h"
#include "platform/process.h"
#include "platform/process_identity.h"
#include "support/temp_dir.h"

namespace kelo::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// Where no lock can be had, a marker's writer on this boot is looked at; anything else (another
// machine's or another boot's process, or no writer named) counts as gone only once its marker
// has gone unrefreshed for the stale time.
TEST(ImportWriterGone, LooksAtThisBootsWriterAndWaitsOutEveryOtherUntilItsMarkerIsStale) {
    platform::Command sleeper;
    sleeper.program = "/bin/sleep";
    sleeper.args = {"300"};
    auto other = platform::spawn(sleeper);
    ASSERT_TRUE(other) << other.error();
    // A real sleeping child gives a live identity. Raising its start time gives an identity of
    // this boot that matches no running process, and flipping the first boot character gives
    // another boot's identity.
    const auto live = platform::process_identity(static_cast<std::uint64_t>(other->id()));
    ASSERT_TRUE(live);
    platform::ProcessIdentity ended = *live;
    ended.start += 1;
    platform::ProcessIdentity other_boot = *live;
    other_boot.boot[0] = other_boot.boot[0] == '0' ? '1' : '0';

    const Clock::time_point now = Clock::now();
    const auto stale = now - kImportMarkerStale;
    // stale sits exactly at the stale time and counts as gone, while fresh is one second inside it
    // and does not.
    const auto fresh = now - kImportMarkerStale + 1s;
    struct Case {
        const char* name;
        std::optional<platform::ProcessIdentity> writer;
        Clock::time_point refreshed;
        bool gone;
    };
    // A refresh time ahead of this clock never counts as stale, however the writer is named.
    const Case cases[] = {
        {"a live process of this boot, long unrefreshed", live, now - 24h, false},
        {"an ended process of this boot, just refreshed", ended, now, true},
        {"another boot's process, refreshed within the stale time", other_boot, fresh, false},
        {"another boot's process, unrefreshed for the stale time", other_boot, stale, true},
        {"another boot's process, refreshed ahead of this clock", other_boot, now + 1h, false},
        {"no writer, refreshed within the stale time", std::nullopt, fresh, false},
        {"no writer, unrefreshed for the stale time", std::nullopt, stale, true},
    };
    // After the cases, the sleeper is killed and reaped so it does not outlive the test.
    for (const auto& c : cases)
        EXPECT_EQ(import_writer_gone(ImportMarker{c.writer, c.refreshed}, now), c.gone) << c.name;
    (void)other->kill();
    (void)other->wait();
}

Clock::time_point modified(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    // st_mtim keeps nanoseconds, so comparing with a time set by set_modified is exact rather than
    // to the second.
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
}

void set_modified(const fs::path& path, Clock::time_point when) {
    const auto since = when.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    // Access and modification times are both set to the same instant, in the order utimensat
    // expects.
    const timespec times[2] = {
        {seconds.count(), std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count()},
        {seconds.count(), std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count()}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ImportMarkerBeat, RefreshesTheMarkerUntilStoppedAndNeverAfter) {
    test::TempDir dir;
    const fs::path marker = dir / ".kelo-importing";
    test::write_file(marker, "line\n");
    const int fd = ::open(marker.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const Clock::time_point long_ago = Clock::now() - 24h;
    set_modified(marker, long_ago);
    {
        // The beat runs every 20 ms. The loop waits up to 30 s for the first refresh and ends as
        // soon as the time leaves long_ago.
        ImportMarkerBeat beat(fd, 20ms);
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (modified(marker) == long_ago && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        EXPECT_GT(modified(marker), Clock::now() - kImportMarkerStale) << "never refreshed";
        beat.stop();
        // After stop, the time is reset and 100 ms, five beat periods, pass. An unchanged time
        // shows no beat ran after stop.
        set_modified(marker, long_ago);
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(modified(marker), long_ago) << "refreshed after it stopped";
    }
    ::close(fd);
}

}  // namespace
}  // namespace kelo::core
