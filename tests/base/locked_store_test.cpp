/*
 * Tests LockedStore through a counter kept as text in a file. Four threads run 50 updates each,
 * and all 200 increments must survive. A failed load, a failing change, or a change that returns
 * false must leave the file untouched.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/atomic_file.h"
#include "base/locked_store.h"
#include "base/whole_file.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo {
namespace {

// A counter kept as text in one file, read and written on every step as a real store is.
struct CounterFile {
    std::filesystem::path path;
    // Loading reads and parses the file, and saving writes it atomically. Both lambdas use `path`,
    // which is initialised first because it is declared first.
    LockedStore<int> store{[this]() -> Result<int> {
                               KELO_TRY_ASSIGN(const auto text, read_whole_file(path));
                               return std::stoi(text);
                           },
                           [this](const int& value) { return write_file_atomically(path, std::to_string(value)); }};
};

// Returning true asks the store to save the changed value.
Result<bool> bump(int& value) {
    ++value;
    return true;
}

Result<bool> bump_then_refuse(int& value) {
    ++value;
    return fail("refused");
}

// Returning false declines: the update succeeds but nothing is saved.
Result<bool> bump_then_decline(int& value) {
    ++value;
    return false;
}

TEST(LockedStore, ChangesAtTheSameTimeNeverLoseEachOther) {
    test::TempDir dir;
    test::write_file(dir / "counter", "0");
    CounterFile counter{dir / "counter"};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // 4 threads × 50 bumps = 200, the file text checked below.
            for (int i = 0; i < 50; ++i) EXPECT_THAT(counter.store.update(bump), IsOk());
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(test::read_file(dir / "counter"), "200");
}

TEST(LockedStore, SavesNothingWhenTheLoadOrTheChangeFailsOrTheChangeDeclines) {
    test::TempDir dir;
    CounterFile counter{dir / "counter"};
    // With no file, the load fails with the system's text and no file is created.
    EXPECT_THAT(counter.store.update(bump), FailsWith("No such file or directory (os error 2)"));
    EXPECT_FALSE(std::filesystem::exists(dir / "counter"));

    test::write_file(dir / "counter", "7");
    EXPECT_THAT(counter.store.update(bump_then_refuse), FailsWith("refused"));
    // The decline reports success yet the file keeps "7", so a following bump yields 8.
    EXPECT_THAT(counter.store.update(bump_then_decline), IsOk());
    EXPECT_EQ(test::read_file(dir / "counter"), "7");
    EXPECT_THAT(counter.store.update(bump), IsOk());
    EXPECT_EQ(*counter.store.load(), 8);
}

}  // namespace
}  // namespace kelo
