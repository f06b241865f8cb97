/*
 * Checks how the data folder is chosen. It is a ".kelo" folder beside the running executable;
 * without a usable executable parent it goes under the current folder, and with neither it is a
 * bare relative ".kelo". data_dir() only works out the path and creates nothing.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/data_dir.h"
#include "platform/executable_path.h"
#include "support/result_matchers.h"

namespace kelo::core {
namespace {

using Path = std::optional<std::filesystem::path>;

TEST(DataDir, IsBesideTheExecutableElseInTheCurrentFolder) {
    struct DataDirCase {
        const char* name;
        Path executable;
        Path current_folder;
        std::filesystem::path expected;
    };
    // "/" and an empty executable path give no usable parent, so both fall back to the current
    // folder, exactly as an unknown executable does.
    const DataDirCase cases[] = {
        {"beside the executable, whatever the current folder", "/opt/games/launcher/kelo-launcher", "/home/ana",
         "/opt/games/launcher/.kelo"},
        {"executable at the root", "/kelo-launcher", "/home/ana", "/.kelo"},
        {"executable unknown", std::nullopt, "/home/ana", "/home/ana/.kelo"},
        {"executable without a parent", "/", "/home/ana", "/home/ana/.kelo"},
        {"empty executable path", "", "/home/ana", "/home/ana/.kelo"},
        {"nothing known", std::nullopt, std::nullopt, ".kelo"},
    };
    for (const auto& c : cases) EXPECT_EQ(data_dir_for(c.executable, c.current_folder), c.expected) << c.name;
}

TEST(DataDir, UsesTheRunningExecutableAndCreatesNothing) {
    const auto executable = platform::executable_path();
    ASSERT_THAT(executable, IsOk());
    const auto expected = executable->parent_path() / ".kelo";
    // Whether the folder existed is recorded before the call, so the second check shows data_dir()
    // left the disk unchanged either way.
    const bool existed = std::filesystem::exists(expected);
    EXPECT_EQ(data_dir(), expected);
    EXPECT_EQ(std::filesystem::exists(expected), existed);
}

}  // namespace
}  // namespace kelo::core
