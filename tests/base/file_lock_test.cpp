/*
 * Tests FileLock, a lock taken on a lock file, and LockedStore, which runs loads and updates of a
 * file under it, with threads and forked processes as competing holders. The cases cover
 * serialised updates from two stores, a waiter taking the lock once it is released or its file is
 * removed, a stopped holder delaying others only up to the bound given to hold, read-only lock
 * files, and names that are not regular files. Forked children report back through pipes and are
 * killed and reaped when done.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/atomic_file.h"
#include "base/file_lock.h"
#include "base/locked_store.h"
#include "base/whole_file.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

// A counter file as one process's store of it: stores of their own over one file stand for
// processes, as each hold of the lock file is an open file of its own.
struct ProcessCounter {
    fs::path path;
    fs::path lock_file;
    // path and lock_file are declared before store, so aggregate initialisation fills them before
    // the store is built; the load parses the whole file as an int and the save replaces it
    // atomically, so each update is a read-modify-write under lock_file.
    LockedStore<int> store{[this]() -> Result<int> {
                               KELO_TRY_ASSIGN(const auto text, read_whole_file(path));
                               return std::stoi(text);
                           },
                           [this](const int& value) { return write_file_atomically(path, std::to_string(value)); },
                           lock_file};
};

TEST(FileLock, StoresOfTwoProcessesOverOneFileNeverLoseEachOthersChanges) {
    test::TempDir dir;
    test::write_file(dir / "counter", "0");
    ProcessCounter first{dir / "counter", dir / "counter.lock"}, second{dir / "counter", dir / "counter.lock"};
    std::vector<std::jthread> threads;
    // Four threads, two per store, each add 50; the total of 200 is reached only if no update
    // reads a value that another has not yet written back.
    for (ProcessCounter* counter : {&first, &second, &first, &second})
        threads.emplace_back([counter] {
            for (int i = 0; i < 50; ++i)
                EXPECT_THAT(counter->store.update([](int& value) -> Result<bool> {
                    ++value;
                    return true;
                }),
                            IsOk());
        });
    // Clearing the vector joins every jthread, so the file is read after all updates.
    threads.clear();
    EXPECT_EQ(test::read_file(dir / "counter"), "200");
    EXPECT_TRUE(fs::is_regular_file(dir / "counter.lock"));
}

TEST(FileLock, TheSecondHolderWaitsForTheFirst) {
    test::TempDir dir;
    std::atomic<bool> first_gone = false;
    auto first = FileLock::hold(dir / "lock");
    ASSERT_TRUE(first && first->held());
    // first_gone is set before first is released, so the second hold seeing it true shows it did
    // not return while first still held the lock.
    std::jthread second([&] {
        const auto held = FileLock::hold(dir / "lock");
        EXPECT_TRUE(held && held->held());
        EXPECT_TRUE(first_gone);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    first_gone = true;
    *first = FileLock{};
}

TEST(FileLock, ALockFileRemovedWhileWaitedForIsTakenUnderItsNewName) {
    test::TempDir dir;
    auto first = FileLock::hold(dir / "lock");
    ASSERT_TRUE(first && first->held());
    std::atomic<bool> second_held = false;
    std::jthread second([&] {
        const auto held = FileLock::hold(dir / "lock");
        second_held = held && held->held();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The waiting holder's open file loses its name here; after the release it must still end up
    // holding a lock, and the path must exist again as a regular file.
    fs::remove(dir / "lock");
    *first = FileLock{};
    second.join();
    EXPECT_TRUE(second_held);
    EXPECT_TRUE(fs::is_regular_file(dir / "lock"));
}

// Holds the lock file in a process of its own until killed; answers once it holds it.
struct OtherProcessHolder {
    // -1 means no child is running, so a second end() does nothing and the destructor never
    // signals a reaped pid.
    pid_t pid = -1;

    explicit OtherProcessHolder(const fs::path& lock) {
        int ready[2];
        // The pipe carries one byte from the child after it tries the lock, so the constructor
        // returns only once the child holds it.
        if (::pipe(ready) != 0) throw std::runtime_error("pipe");
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            auto held = FileLock::hold(lock);
            const char answer = held && held->held() ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            // The child never returns into the test; it keeps the lock until the parent kills it.
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char answer = 0;
        // If the child dies without writing, read returns 0 at end of file, which counts as a
        // failure too.
        const bool told = ::read(ready[0], &answer, 1) == 1;
        ::close(ready[0]);
        if (!told || answer != 'y') throw std::runtime_error("the other process holds no lock");
    }
    ~OtherProcessHolder() { end(); }

    void end() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

TEST(FileLock, AHolderThatIsStoppedHoldsUpAnotherOnlyForTheBound) {
    test::TempDir dir;
    OtherProcessHolder other(dir / "lock");
    // Stopped, the child stays alive and keeps the lock but never runs, so only the time bound can
    // end the wait.
    ASSERT_EQ(::kill(other.pid, SIGSTOP), 0);
    const auto started = std::chrono::steady_clock::now();
    const auto waited = FileLock::hold(dir / "lock", std::chrono::milliseconds(200));
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error(), "Otro proceso tiene bloqueado lock y no lo ha soltado a tiempo");
    // Far above the bound, for a loaded machine: what counts is that it answered at all.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    other.end();
    // Killing the child closes its descriptor and frees the lock, so even a zero bound gets it at
    // once.
    const auto after = FileLock::hold(dir / "lock", std::chrono::milliseconds(0));
    EXPECT_TRUE(after && after->held());
}

// What `body` answers in a forked child (its changes of the process stay there); a short text.
std::string answer_of_child(const std::function<std::string()>& body) {
    // The child's text comes back through a pipe; _exit keeps the forked copy of the test process
    // from running exit handlers and static destructors.
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_ends[0]);
        const std::string text = body();
        (void)!::write(pipe_ends[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string text;
    char chunk[256];
    // Reading stops at end of file, which comes when the child exits and its write end closes; an
    // interrupted read is retried, any other failure ends the loop.
    for (ssize_t n; (n = ::read(pipe_ends[0], chunk, sizeof chunk)) != 0;)
        if (n > 0) text.append(chunk, static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    ::close(pipe_ends[0]);
    ::waitpid(pid, nullptr, 0);
    return text;
}

// Run as a user who may only read the lock file (root drops to "nobody"): the lock is taken
// through a descriptor open for reading, and it still keeps out a second holder.
std::string lock_as_reader(const fs::path& lock) {
    // Supplementary groups and the group id are dropped before the user id, since once the user id
    // is no longer root the others can no longer be changed.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        return "skip: cannot drop root privileges (errno " + std::to_string(errno) + ")";
    // If the file still opens for writing, the case under test does not arise, so the child
    // reports a skip instead of a pass.
    if (const int fd = ::open(lock.c_str(), O_RDWR); fd >= 0) {
        ::close(fd);
        return "skip: this user may write the lock file after all";
    }
    auto first = FileLock::hold(lock);
    if (!first || !first->held()) return "the first hold took no lock";
    // A zero bound makes the second hold answer at once; anything but an error counts as a second
    // lock.
    if (FileLock::hold(lock, std::chrono::milliseconds(0))) return "a second hold was had beside the first";
    *first = FileLock{};
    auto again = FileLock::hold(lock, std::chrono::milliseconds(0));
    if (!again || !again->held()) return "the lock let go was not had again";
    return "ok";
}

TEST(FileLock, ALockFileThisUserMayOnlyReadStillLocks) {
    test::TempDir dir;
    // The folder opens to every user so the dropped user can reach the file, which everyone may
    // read and no one may write.
    fs::permissions(dir.path(), fs::perms::all);
    test::write_file(dir / "lock", "");
    fs::permissions(dir / "lock", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The identity change cannot be undone, so it runs in a forked child and only its answer comes
    // back.
    const std::string answer = answer_of_child([&] { return lock_as_reader(dir / "lock"); });
    if (answer.starts_with("skip")) GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "ok");
}

TEST(FileLock, NoLockIsHadAtANameThatIsNoRegularFileAndNothingWaits) {
    const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "elsewhere", p); }},
        {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a missing folder", [](const fs::path&) {}},
    };
    for (const auto& [name, plant] : cases) {
        test::TempDir dir;
        // Only the missing-folder case puts the lock two levels down, under a folder that is never
        // made.
        const fs::path lock = std::string_view(name) == "a missing folder" ? dir / "gone" / "lock" : dir / "lock";
        plant(lock);
        // Each case must yield a result that is not an error but holds no lock.
        const auto held = FileLock::hold(lock);
        ASSERT_TRUE(held) << name;
        EXPECT_FALSE(held->held()) << name;
        // The dangling link's target must not be created by the hold.
        EXPECT_FALSE(fs::exists(dir / "elsewhere")) << name;
    }
}

// A store whose lock another process keeps: every step fails with the busy text within the
// bound and touches nothing, and works again once the holder goes.
TEST(FileLock, AStoreWhoseLockIsKeptElsewhereAnswersBusyAndTouchesNothing) {
    test::TempDir dir;
    test::write_file(dir / "counter", "7");
    ProcessCounter counter{dir / "counter", dir / "counter.lock"};
    OtherProcessHolder other(dir / "counter.lock");
    ASSERT_EQ(::kill(other.pid, SIGSTOP), 0);
    bool changed = false;
    const auto update = counter.store.update([&](int& value) -> Result<bool> {
        changed = true;
        ++value;
        return true;
    });
    ASSERT_FALSE(update);
    // The busy text is the same for update, load and exclusive, and is_busy recognises it; changed
    // stays false because the callback never runs.
    EXPECT_EQ(update.error(), kStoreBusy);
    EXPECT_TRUE(counter.store.is_busy(update.error()));
    EXPECT_FALSE(changed);
    const auto load = counter.store.load();
    ASSERT_FALSE(load);
    EXPECT_EQ(load.error(), kStoreBusy);
    const auto work = counter.store.exclusive([]() -> Result<int> { return 1; });
    ASSERT_FALSE(work);
    EXPECT_EQ(work.error(), kStoreBusy);
    EXPECT_EQ(test::read_file(dir / "counter"), "7");
    other.end();
    // Once the holder is killed the same store works again, 7 becoming 8.
    EXPECT_THAT(counter.store.update([](int& value) -> Result<bool> {
        ++value;
        return true;
    }),
                IsOk());
    EXPECT_EQ(test::read_file(dir / "counter"), "8");
}

}  // namespace
}  // namespace kelo
