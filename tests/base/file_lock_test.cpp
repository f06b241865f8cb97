#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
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
    for (ProcessCounter* counter : {&first, &second, &first, &second})
        threads.emplace_back([counter] {
            for (int i = 0; i < 50; ++i)
                EXPECT_THAT(counter->store.update([](int& value) -> Result<bool> {
                    ++value;
                    return true;
                }),
                            IsOk());
        });
    threads.clear();
    EXPECT_EQ(test::read_file(dir / "counter"), "200");
    EXPECT_TRUE(fs::is_regular_file(dir / "counter.lock"));
}

TEST(FileLock, TheSecondHolderWaitsForTheFirst) {
    test::TempDir dir;
    std::atomic<bool> first_gone = false;
    auto first = FileLock::hold(dir / "lock");
    ASSERT_TRUE(first.held());
    std::jthread second([&] {
        const auto held = FileLock::hold(dir / "lock");
        EXPECT_TRUE(held.held());
        EXPECT_TRUE(first_gone);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    first_gone = true;
    first = FileLock{};
}

TEST(FileLock, ALockFileRemovedWhileWaitedForIsTakenUnderItsNewName) {
    test::TempDir dir;
    auto first = FileLock::hold(dir / "lock");
    ASSERT_TRUE(first.held());
    std::atomic<bool> second_held = false;
    std::jthread second([&] {
        const auto held = FileLock::hold(dir / "lock");
        second_held = held.held();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fs::remove(dir / "lock");
    first = FileLock{};
    second.join();
    EXPECT_TRUE(second_held);
    EXPECT_TRUE(fs::is_regular_file(dir / "lock"));
}

TEST(FileLock, ALockFileThisUserMayOnlyReadStillLocks) {
    test::TempDir dir;
    test::write_file(dir / "lock", "");
    fs::permissions(dir / "lock", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto first = FileLock::hold(dir / "lock");
    EXPECT_TRUE(first.held());
    std::atomic<bool> first_gone = false;
    std::jthread second([&] {
        EXPECT_TRUE(FileLock::hold(dir / "lock").held());
        EXPECT_TRUE(first_gone);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    first_gone = true;
    first = FileLock{};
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
        const fs::path lock = std::string_view(name) == "a missing folder" ? dir / "gone" / "lock" : dir / "lock";
        plant(lock);
        EXPECT_FALSE(FileLock::hold(lock).held()) << name;
        EXPECT_FALSE(fs::exists(dir / "elsewhere")) << name;
    }
}

}  // namespace
}  // namespace kelo
