/*
 * Checks the platform queries against the running test process. The executable path must be an
 * absolute path to a regular file named test_platform, and both memory figures must be present,
 * with resident memory above zero and below the machine's total.
 */
#include <gtest/gtest.h>

#include "platform/executable_path.h"
#include "platform/memory_info.h"
#include "support/result_matchers.h"

namespace kelo::platform {
namespace {

TEST(ExecutablePath, IsTheRunningTestProgram) {
    auto path = executable_path();
    ASSERT_THAT(path, IsOk());
    EXPECT_TRUE(path->is_absolute());
    EXPECT_EQ(path->filename(), "test_platform");
    EXPECT_TRUE(std::filesystem::is_regular_file(*path));
}

TEST(MemoryInfo, ReportsTheMachineAndTheProcess) {
    const auto total = total_physical_memory();
    const auto resident = resident_memory();
    ASSERT_TRUE(total.has_value());
    ASSERT_TRUE(resident.has_value());
    EXPECT_GT(*resident, 0u);
    EXPECT_LT(*resident, *total);
}

}  // namespace
}  // namespace kelo::platform
