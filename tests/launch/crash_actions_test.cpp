/*
 * Exercises apply_crash_action, which carries out one named crash action using app state, a data
 * folder, a file opener and an optional crashed game folder. Each test builds a fresh Fixture, so
 * launcher state, files and the opener's record start empty, and context() hands those parts to
 * the action. Results are checked through the returned message or error and through side effects:
 * the saved launcher state file, the opener's recorded calls and the listing of a mods folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/app_state.h"
#include "core/launcher_state.h"
#include "launch/crash_actions.h"
#include "support/recording_opener.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::launch {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// dir is declared first because state is built from its path.
struct Fixture {
    test::TempDir dir;
    core::AppState state{dir.path(), core::default_launcher_state()};
    test::RecordingOpener opener;

    // Without a folder, actions that need one fall back to the data folder, as the open-folder
    // checks show.
    CrashActionContext context(std::optional<fs::path> folder = std::nullopt) {
        return {state, dir.path(), opener, std::move(folder)};
    }
};

struct RamCase {
    std::string arg;
    std::optional<std::int32_t> stored;  // none: refused with "Invalid RAM amount"
};

TEST(ApplyCrashAction, SetRamParsesStrictlyAndClamps) {
    // A leading plus is accepted; spaces, suffixes, an empty text or a lone plus are not. Values
    // below 512 become 512 and values above 65536 become 65536. 2147483648 is refused because it
    // does not fit in 32 bits, while -2147483648 fits and is clamped to 512.
    const RamCase cases[] = {
        {"4096", 4096}, {"+4096", 4096}, {"-1", 512}, {"100000", 65536},  {"2147483647", 65536}, {" 4096", {}},
        {"4096MB", {}}, {"", {}},        {"+", {}},   {"2147483648", {}}, {"-2147483648", 512},
    };
    for (const auto& c : cases) {
        Fixture f;
        auto result = apply_crash_action("set-ram", c.arg, f.context());
        if (!c.stored) {
            ASSERT_FALSE(result) << c.arg;
            EXPECT_EQ(result.error(), "Invalid RAM amount");
            // A refused amount must leave no launcher state file behind.
            EXPECT_FALSE(fs::exists(core::launcher_state_path(f.dir.path())));
            continue;
        }
        ASSERT_TRUE(result) << c.arg << ": " << result.error();
        EXPECT_EQ(*result, "Memory allocated to " + std::to_string(*c.stored) + " MB");
        auto saved = core::parse_launcher_state(test::read_file(core::launcher_state_path(f.dir.path())));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->memoryAmount, *c.stored) << c.arg;
        // Choosing an explicit size also turns automatic memory off.
        EXPECT_FALSE(saved->autoMemory);
    }
}

TEST(ApplyCrashAction, InstallJavaClearsTheJavaPath) {
    Fixture f;
    (*f.state.launcher_state.lock())->javaPath = "/opt/java/bin/java";
    auto result = apply_crash_action("install-java", "17", f.context());
    ASSERT_THAT(result, IsOk());
    EXPECT_EQ(*result, "Reset Java configuration to auto-managed");
    EXPECT_FALSE((*f.state.launcher_state.lock())->javaPath);
}

TEST(ApplyCrashAction, OpensOnlyHttpsAddressesAndTheCrashedGameFolder) {
    Fixture f;
    const fs::path instance = f.dir / "instances/1.20.1";
    EXPECT_EQ(*apply_crash_action("open-url", "https://drivers.example/Download/index.aspx", f.context()),
              "URL opened in browser");
    for (const char* refused : {"http://drivers.example/", "file:///etc/passwd", "javascript:alert(1)", "https://"}) {
        auto result = apply_crash_action("open-url", refused, f.context());
        EXPECT_FALSE(result) << refused;
    }
    // open-folder ignores its argument and opens the crashed game folder when one is given,
    // otherwise the data folder.
    EXPECT_EQ(*apply_crash_action("open-folder", "ignored", f.context(instance)), "Game folder opened");
    EXPECT_EQ(*apply_crash_action("open-folder", "", f.context()), "Game folder opened");
    using Opened = test::RecordingOpener::Opened;
    EXPECT_EQ(f.opener.opened(),
              (std::vector<Opened>{{Opened::Kind::url, "https://drivers.example/Download/index.aspx"},
                                   {Opened::Kind::path, instance.string()},
                                   {Opened::Kind::path, f.dir.path().string()}}));
    // Once the opener fails, its error text becomes the action's error.
    f.opener.fail_with("no handler");
    auto failed = apply_crash_action("open-folder", "", f.context());
    ASSERT_THAT(failed, FailsWith("no handler"));
}

TEST(ApplyCrashAction, UnknownKindsAreRefusedByName) {
    Fixture f;
    // Names are matched exactly, so other letter cases and the empty name count as unknown.
    for (const char* kind : {"SET-RAM", "Open-Folder", "reboot", ""}) {
        auto result = apply_crash_action(kind, "", f.context());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Unknown crash action: " + std::string(kind));
    }
}

struct DisableCase {
    std::vector<std::string> files;  // in the mods folder; a name ending in "/" is a folder
    std::string arg;
    std::string answer;  // success message or rejection
    bool ok;
    std::vector<std::string> after;  // the mods folder's entries afterwards, sorted
};

TEST(ApplyCrashAction, DisableModRenamesTheFirstMatchingJar) {
    // The lower-cased argument is searched in file names without regard to case, Cyrillic
    // included. Only regular files ending in a lower-case .jar are considered, so folders and
    // .jar.disabled files never match. An empty or whitespace-only argument also finds nothing.
    // The matched file is renamed with .disabled appended.
    const DisableCase cases[] = {
        {{"ExampleMod-1.0.jar", "other.jar"},
         "examplemod",
         "Disabled mod: ExampleMod-1.0.jar",
         true,
         {"ExampleMod-1.0.jar.disabled", "other.jar"}},
        {{"EXAMPLE.JAR"}, "example", "Could not find .jar file matching \"example\"", false, {"EXAMPLE.JAR"}},
        {{"example.jar/", "notes.txt"},
         "example",
         "Could not find .jar file matching \"example\"",
         false,
         {"example.jar", "notes.txt"}},
        {{"only.jar"}, "", "Could not find .jar file matching \"\"", false, {"only.jar"}},
        {{"only.jar"}, " \t\u3000", "Could not find .jar file matching \" \t\u3000\"", false, {"only.jar"}},
        // Lower-cased whole: the NUL keeps what follows it, which no file name holds.
        {{"only.jar"}, "\0\u00c9"s, "Could not find .jar file matching \"\0\u00c9\""s, false, {"only.jar"}},
        {{"Мод-1.jar"}, "мод", "Disabled mod: Мод-1.jar", true, {"Мод-1.jar.disabled"}},
        {{"a.jar.disabled"}, "a", "Could not find .jar file matching \"a\"", false, {"a.jar.disabled"}},
    };
    for (const auto& c : cases) {
        Fixture f;
        const fs::path instance = f.dir / "instances/pack";
        for (const auto& file : c.files) {
            if (file.ends_with('/')) fs::create_directories(instance / "mods" / file.substr(0, file.size() - 1));
            else test::write_file(instance / "mods" / file, "jar");
        }
        // A decoy in the data folder's own mods folder must survive, since only the crashed game
        // folder is searched.
        test::write_file(f.dir / "mods/examplemod.jar", "in the data folder: never touched");
        auto result = apply_crash_action("disable-mod", c.arg, f.context(instance));
        ASSERT_EQ(result.ok(), c.ok) << c.arg;
        EXPECT_EQ(c.ok ? *result : result.error(), c.answer);
        std::vector<std::string> after;
        for (const auto& entry : fs::directory_iterator(instance / "mods"))
            after.push_back(entry.path().filename().string());
        // Sorted because directory_iterator gives no order.
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, c.after) << c.arg;
        EXPECT_TRUE(fs::exists(f.dir / "mods/examplemod.jar"));
    }
}

TEST(ApplyCrashAction, DisableModWithoutAModsFolder) {
    Fixture f;
    auto result = apply_crash_action("disable-mod", "x", f.context(f.dir / "instances/none"));
    ASSERT_THAT(result, FailsWith("Mods directory not found"));
}

}  // namespace
}  // namespace kelo::launch
