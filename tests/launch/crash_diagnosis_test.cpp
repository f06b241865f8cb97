/*
 * Exercises diagnose_crash, which reads a game's output, exit code, version id and memory size and
 * returns either nothing or a diagnosis with a reason, culprits, suggested actions and a tail. It
 * also covers quoted_name_after. Cases are tables run in order, and actions are compared through
 * ActionView, a field-by-field copy with defaulted equality. kLookups supplies the Java version a
 * game needs and the driver page address, so no real version data is involved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch/crash_diagnosis.h"

namespace kelo::launch {
namespace {

using namespace std::string_literals;

// Only 1.20.5 needs Java 21 here; every other id gets 17.
const CrashLookups kLookups{[](std::string_view id) { return id == "1.20.5" ? 21u : 17u; },
                            "https://drivers.example/Download/index.aspx"};

struct ActionView {
    std::string kind, label, arg, hint;
    bool operator==(const ActionView&) const = default;
};

std::vector<ActionView> view(const std::vector<CrashAction>& actions) {
    std::vector<ActionView> out;
    for (const auto& a : actions) out.push_back({a.kind, a.label, a.arg, a.hint});
    return out;
}

// Every crashed case ends with this action.
const ActionView kOpenFolder{"open-folder", "Open Game Directory", "",
                             "Open the .minecraft folder to inspect logs or configs"};

struct CrashCase {
    std::string name;
    std::string output;
    std::optional<std::int32_t> exit_code;
    std::string version;
    std::int32_t memory;
    bool crashed;
    std::string reason;
    std::vector<std::string> culprits;
    std::vector<ActionView> actions;
};

// The label shows whole gigabytes and the argument the exact megabytes.
ActionView set_ram(std::string gb, std::string mb) {
    return {"set-ram", "Allocate " + gb + " GB RAM", mb, "Increase memory allocation for smoother gameplay"};
}
// The hint tells a mod built for another game or loader version apart from one with unmet
// dependencies.
ActionView disable(std::string name, bool platform) {
    return {"disable-mod", "Disable \"" + name + "\"", name,
            platform ? "Mod is built for a different game/loader version" : "Mod has unmet dependencies"};
}

TEST(DiagnoseCrash, AppliesTheFirstMatchingRule) {
    // Given when a crash is seen but no rule matches. Examples: a non-zero exit, the crash marker
    // with exit 0, code 137, a lower-case "requested by", a mod name over 60 bytes or a blank one.
    const std::string deflt = "The game exited unexpectedly.";
    // The suggested size is the current one plus 2048 MB: 4096 gives 6144 and 512 gives 2560.
    // 15000 yields 16384 and -1 yields 2048. The label divides by 1024 and drops the fraction, so
    // 2560 reads as 2 GB.
    const std::string oom = "Minecraft ran out of allocated memory (OutOfMemoryError).";
    // Names come from "Requested by:" and "Mod '…' requires" lines. A forge Mod ID or a
    // requirement "of minecraft" gets the wrong-version hint; others get the dependency hint.
    // Names are kept once each, in first-seen order. x keeps the dependency hint although its
    // second line names forge.
    const std::string mods = "Mod loading issue detected with: ";
    // Out of memory wins over a Java mismatch, and mod problems win over the driver check. The
    // memory text is found regardless of letter case, even beside non-ASCII text or a NUL byte.
    const CrashCase cases[] = {
        {"clean exit", "all good\n", 0, "1.20.1", 4096, false, "", {}, {}},
        {"unknown exit, no marker", "all good", std::nullopt, "1.20.1", 4096, false, "", {}, {}},
        {"marker with exit 0", "---- MINECRAFT HAS CRASHED! ----", 0, "1.20.1", 4096, true, deflt, {}, {kOpenFolder}},
        {"exit 1", "bye", 1, "1.20.1", 4096, true, deflt, {}, {kOpenFolder}},
        {"signal", "", 137, "1.20.1", 4096, true, deflt, {}, {kOpenFolder}},
        {"oom 4096",
         "java.lang.OutOfMemoryError: Java heap space",
         1,
         "1.20.1",
         4096,
         true,
         oom,
         {},
         {set_ram("6", "6144"), kOpenFolder}},
        {"oom 15000",
         "java.lang.OutOfMemoryError",
         std::nullopt,
         "1.20.1",
         15000,
         true,
         oom,
         {},
         {set_ram("16", "16384"), kOpenFolder}},
        {"oom 512",
         "There is insufficient memory for the JRE",
         1,
         "1.20.1",
         512,
         true,
         oom,
         {},
         {set_ram("2", "2560"), kOpenFolder}},
        {"oom negative memory",
         "OutOfMemoryError",
         1,
         "1.20.1",
         -1,
         true,
         oom,
         {},
         {set_ram("2", "2048"), kOpenFolder}},
        {"oom before java",
         "OutOfMemoryError\nUnsupportedClassVersionError",
         1,
         "1.20.1",
         4096,
         true,
         oom,
         {},
         {set_ram("6", "6144"), kOpenFolder}},
        {"java",
         "has been compiled by a more recent version of the Java Runtime",
         1,
         "1.20.5",
         4096,
         true,
         "Java version mismatch. Minecraft 1.20.5 requires Java 21.",
         {},
         {{"install-java", "Use Recommended Java 21", "21", "Download or switch to the required Java version"},
          kOpenFolder}},
        {"requested by, platform",
         "Mod ID: 'forge', Requested by: 'examplemod', Expected range: [47,)",
         1,
         "1.20.1",
         4096,
         true,
         mods + "examplemod",
         {"examplemod"},
         {disable("examplemod", true), kOpenFolder}},
        {"requested by, other mod",
         "Mod ID: 'jei', Requested by: 'examplemod'",
         1,
         "1.20.1",
         4096,
         true,
         mods + "examplemod",
         {"examplemod"},
         {disable("examplemod", false), kOpenFolder}},
        {"lowercase requested by",
         "Mod ID: 'jei', requested by: 'examplemod'",
         1,
         "1.20.1",
         4096,
         true,
         deflt,
         {},
         {kOpenFolder}},
        {"requires mod",
         "Mod 'Example Mod' (example) 1.0 requires version 2.0 of mod 'othermod'",
         1,
         "1.20.1",
         4096,
         true,
         mods + "Example Mod",
         {"Example Mod"},
         {disable("Example Mod", false), kOpenFolder}},
        {"requires minecraft",
         "Mod 'Example Mod' (example) 1.0 requires 1.21 of minecraft",
         1,
         "1.20.1",
         4096,
         true,
         mods + "Example Mod",
         {"Example Mod"},
         {disable("Example Mod", true), kOpenFolder}},
        {"same mod three times, then another",
         "Mod ID: 'a', Requested by: 'x'\r\nMod ID: 'forge', Requested by: 'x'\nMod ID: 'b', Requested by: 'x'\n"
         "Mod ID: 'c', Requested by: 'y'",
         1,
         "1.20.1",
         4096,
         true,
         mods + "x, y",
         {"x", "y"},
         {disable("x", false), disable("y", false), kOpenFolder}},
        {"name of 61 bytes",
         "Requested by: '" + std::string(61, 'm') + "'",
         1,
         "1.20.1",
         4096,
         true,
         deflt,
         {},
         {kOpenFolder}},
        {"name of 60 bytes",
         "Requested by: '" + std::string(60, 'm') + "'",
         1,
         "1.20.1",
         4096,
         true,
         mods + std::string(60, 'm'),
         {std::string(60, 'm')},
         {disable(std::string(60, 'm'), false), kOpenFolder}},
        {"blank name", "Requested by: '   '", 1, "1.20.1", 4096, true, deflt, {}, {kOpenFolder}},
        {"driver",
         "Problematic frame: C [nvoglv64.dll+0x1234]",
         1,
         "1.20.1",
         4096,
         true,
         "Crash detected inside your graphics card driver.",
         {},
         {{"open-url", "Update GPU Drivers", "https://drivers.example/Download/index.aspx",
           "Driver crash detected \u2014 consider updating GPU drivers"},
          kOpenFolder}},
        {"mods before driver",
         "nvoglv\nMod ID: 'jei', Requested by: 'z'",
         1,
         "1.20.1",
         4096,
         true,
         mods + "z",
         {"z"},
         {disable("z", false), kOpenFolder}},
        {"non-ASCII case",
         "JAVA.LANG.\u041F OUTOFMEMORYERROR",
         std::nullopt,
         "1.20.1",
         4096,
         true,
         oom,
         {},
         {set_ram("6", "6144"), kOpenFolder}},
        {"a NUL byte in a line beside non-ASCII text",
         "[Chat] caf\u00e9 \0 hi\njava.lang.OutOfMemoryError: Java heap space"s,
         1,
         "1.20.1",
         4096,
         true,
         oom,
         {},
         {set_ram("6", "6144"), kOpenFolder}},
    };
    for (const auto& c : cases) {
        auto diagnosis = diagnose_crash(c.output, c.exit_code, c.version, c.memory, kLookups);
        // Only crashed cases go on to have their fields checked; exitCode must echo the given
        // optional code.
        ASSERT_EQ(diagnosis.has_value(), c.crashed) << c.name;
        if (!diagnosis) continue;
        EXPECT_TRUE(diagnosis->hasCrashed) << c.name;
        EXPECT_EQ(diagnosis->exitCode, c.exit_code) << c.name;
        EXPECT_EQ(diagnosis->reason, c.reason) << c.name;
        EXPECT_EQ(diagnosis->culprits, c.culprits) << c.name;
        EXPECT_EQ(view(diagnosis->actions), c.actions) << c.name;
    }
}

// The tail keeps at most the last twelve lines, joined with \n, with CRLF endings removed and no
// trailing newline; blank lines inside the tail stay.
TEST(DiagnoseCrash, TailIsTheLastTwelveLines) {
    struct Case {
        std::string output;
        std::string tail;
    };
    std::string many;
    for (int i = 1; i <= 20; ++i) many += "line " + std::to_string(i) + "\r\n";
    std::string last12;
    for (int i = 9; i <= 20; ++i) last12.append(i > 9 ? "\nline " : "line ").append(std::to_string(i));
    const Case cases[] = {
        {"", ""}, {"a\nb\nc", "a\nb\nc"}, {"a\nb\nc\n", "a\nb\nc"}, {"a\n\nb", "a\n\nb"}, {many, last12}};
    for (const auto& c : cases) {
        auto diagnosis = diagnose_crash(c.output, 1, "1.20.1", 4096, kLookups);
        ASSERT_TRUE(diagnosis);
        EXPECT_EQ(diagnosis->tail, c.tail) << c.output;
    }
}

// Only the exact-case marker counts. The text between the next two single quotes is trimmed of
// spaces, including the no-break space. An unclosed, missing or empty quote gives nothing rather
// than a later quoted name.
TEST(QuotedNameAfter, TakesTheFirstQuotedTextAfterTheMarker) {
    struct Case {
        std::string line, marker;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"Requested by: 'mod'", "Requested by:", "mod"},
        {"Requested by: ' spaced\u00a0'", "Requested by:", "spaced"},
        {"Requested by: 'open", "Requested by:", std::nullopt},
        {"Requested by: nothing", "Requested by:", std::nullopt},
        {"requested by: 'x'", "Requested by:", std::nullopt},
        {"'a' Mod 'b' 'c'", "Mod ", "b"},
        {"Mod '' 'later'", "Mod ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(quoted_name_after(c.line, c.marker), c.name) << c.line;
}

}  // namespace
}  // namespace kelo::launch
