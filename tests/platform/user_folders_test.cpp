/*
 * Drives the folder lookups with a map-backed environment in a table of cases, so each case fixes
 * exactly which variables exist. The real process environment is checked separately through
 * SystemEnvironment.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/user_folders.h"
#include "support/map_environment.h"

namespace kelo::platform {
namespace {

using Folder = std::optional<std::filesystem::path>;

TEST(UserFolders, ReadTheEnvironmentWithTheXdgDefaults) {
    struct FolderCase {
        const char* name;
        test::MapEnvironment environment;
        Folder home, config, data, runtime;
    };
    // XDG variables win only when they are absolute; an empty or relative value falls back to the
    // HOME-based default. Without an absolute HOME there is no home or config folder, and data has
    // no default. Runtime never falls back to anything.
    const FolderCase cases[] = {
        {"only HOME",
         {{{"HOME", "/home/ana"}}},
         "/home/ana",
         "/home/ana/.config",
         "/home/ana/.local/share",
         std::nullopt},
        {"XDG variables win",
         {{{"HOME", "/home/ana"},
           {"XDG_CONFIG_HOME", "/cfg"},
           {"XDG_DATA_HOME", "/data"},
           {"XDG_RUNTIME_DIR", "/run/user/1000"}}},
         "/home/ana",
         "/cfg",
         "/data",
         "/run/user/1000"},
        {"relative values are ignored",
         {{{"HOME", "/home/ana"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", ""}, {"XDG_RUNTIME_DIR", "run"}}},
         "/home/ana",
         "/home/ana/.config",
         "/home/ana/.local/share",
         std::nullopt},
        {"no HOME", {{{"XDG_DATA_HOME", "/data"}}}, std::nullopt, std::nullopt, "/data", std::nullopt},
        {"relative HOME", {{{"HOME", "home"}}}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(home_dir(c.environment), c.home) << c.name;
        EXPECT_EQ(config_home(c.environment), c.config) << c.name;
        EXPECT_EQ(data_home(c.environment), c.data) << c.name;
        EXPECT_EQ(runtime_dir(c.environment), c.runtime) << c.name;
    }
}

TEST(SystemEnvironment, ReadsTheProcessEnvironment) {
    SystemEnvironment environment;
    EXPECT_TRUE(environment.get("PATH").has_value());
    // Relies on PATH being set for the test process and on this name being set nowhere.
    EXPECT_FALSE(environment.get("KELO_SURELY_NOT_SET_ANYWHERE").has_value());
}

}  // namespace
}  // namespace kelo::platform
