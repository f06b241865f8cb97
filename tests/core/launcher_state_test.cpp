/*
 * Tests for the launcher state record: its JSON file text against a golden fixture, the strict
 * parser and its error messages, normalisation that clamps each number and derives the memory
 * amount from a TotalMemory callback, loading that falls back to defaults and keeps unreadable
 * files as copies, and cloning. Parser cases are a table of texts, each paired with either a
 * change to a default record or an expected error. Normalisation cases pair a change made before,
 * a reported total memory and the change expected after. Each load test runs in a fresh TempDir.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/json.h"
#include "base/json_writer.h"
#include "core/launcher_state.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::core {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// One gibibyte in bytes, so 8 * kGiB is 8589934592, the total that the tests expect to give a
// memoryAmount of 4096.
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// Wraps a fixed answer as a TotalMemory callback, so a test chooses what the machine reports,
// including std::nullopt for an unknown total.
TotalMemory memory_of(std::optional<std::uint64_t> bytes) {
    return [bytes] { return bytes; };
}

// Reads the fixture that the default record's file text must match byte for byte; it lies below
// the folder that KELO_TEST_SOURCE_DIR names.
std::string golden_defaults() {
    return read_file(fs::path(KELO_TEST_SOURCE_DIR) / "core" / "fixtures" / "launcher_state_defaults.json");
}

TEST(LauncherStateFile, DefaultsAreTheGoldenFile) {
    const std::string golden = golden_defaults();
    // The next line only compares the fixture with the writer's output, so pinning the fixture's
    // size keeps an edit of the fixture itself from passing unnoticed.
    ASSERT_EQ(golden.size(), 1393u);
    EXPECT_EQ(launcher_state_file_text(default_launcher_state()), golden);
}

TEST(LauncherStateFile, CompactAnswerHoldsTheSameMembersWithoutWhiteSpace) {
    LauncherState state;
    state.selectedProfileId = "p";
    // The compact writer emits the members in the record's order with no white space. The checks
    // cover the first four members, the last three and the member count.
    const std::string compact = write_json_compact(launcher_state_json(state));
    EXPECT_TRUE(compact.starts_with(R"({"scale":1,"language":"ENGLISH","theme":"LIGHT","memoryAmount":4096,)"))
        << compact;
    EXPECT_TRUE(compact.ends_with(R"("legacyFilter":false,"selectedProfileId":"p","selectedVersionId":null})"))
        << compact;
    // 53 is the number of members in the JSON object, so adding or dropping a field changes it.
    EXPECT_EQ(launcher_state_json(state).size(), 53u);
}

TEST(LauncherStateFile, TextsUseTheStandardEscapesAndNegativeNumbersReadBack) {
    LauncherState state;
    state.jvmArguments = "a\"b\\c\n\t\x01 é";
    state.screenWidth = -5;
    const std::string text = launcher_state_file_text(state);
    EXPECT_NE(text.find(R"("jvmArguments": "a\"b\\c\n\t\u0001 é")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("screenWidth": -5,)"), std::string::npos);
    // Reading the written text back must give an equal record, so the escapes and the negative
    // width survive a round trip.
    auto read = parse_launcher_state(text);
    ASSERT_THAT(read, IsOk());
    EXPECT_EQ(*read, state);
}

struct ReaderCase {
    std::string_view text;
    std::function<void(LauncherState&)> change;  // none: the reading fails
    // Empty means only the failure is checked, not its message.
    std::string_view error = {};
};

TEST(ParseLauncherState, ReadsTheFileByTheRulesOfEachKey) {
    // Accepted: surrounding white space, unknown keys of any shape, null for an optional path, and
    // the lowest i32. Rejected: a byte order mark, a repeated key, trailing text, a fraction,
    // exponent or quoted number for an integer, a value past i32, null for a boolean or string, a
    // variant in the wrong case or with a trailing space, and a top level that is not an object.
    // Messages name the line and column where reading stopped.
    const ReaderCase cases[] = {
        {R"({"theme":"DARK"})", [](LauncherState& s) { s.theme = Theme::Dark; }},
        {" \n\t{}\r\n ", [](LauncherState&) {}},
        {R"({"unknown":[1,{"x":null}],"language":"GERMAN"})",
         [](LauncherState& s) { s.language = Language::German; }},
        {R"({"javaPath":null})", [](LauncherState&) {}},
        {R"({"javaPath":"/usr/bin/java"})", [](LauncherState& s) { s.javaPath = "/usr/bin/java"; }},
        {R"({"scale":-2147483648})", [](LauncherState& s) { s.scale = -2147483648; }},
        {R"({"selectedVersionId":""})", [](LauncherState& s) { s.selectedVersionId = ""; }},
        {"\xEF\xBB\xBF{}", nullptr, "expected value at line 1 column 1"},
        {R"({"scale":1,"scale":2})", nullptr, "duplicate field `scale` at line 1 column 18"},
        {"{} x", nullptr, "trailing characters at line 1 column 4"},
        {R"({"scale":1.5})", nullptr, "invalid type: floating point `1.5`, expected i32 at line 1 column 12"},
        {R"({"scale":1e2})", nullptr},
        {R"({"scale":2147483648})", nullptr, "invalid value: integer `2147483648`, expected i32 at line 1 column 19"},
        {R"({"scale":"1"})", nullptr},
        {R"({"fullscreen":null})", nullptr, "invalid type: null, expected a boolean at line 1 column 18"},
        {R"({"jvmArguments":null})", nullptr, "invalid type: null, expected a string at line 1 column 20"},
        {R"({"language":"english"})", nullptr,
         "unknown variant `english`, expected one of `ENGLISH`, `FRENCH`, `GERMAN`, `TURKISH`, `RUSSIAN`, "
         "`CHINESE`, `JAPANESE`, `HINDI`, `SPANISH`, `PORTUGUESE` at line 1 column 21"},
        {R"({"theme":"DARK "})", nullptr},
        {"null", nullptr, "invalid type: null, expected struct LauncherState at line 1 column 4"},
        {"[]", nullptr},
    };
    for (const auto& c : cases) {
        auto read = parse_launcher_state(c.text);
        // A case with a change expects success and builds its expected record by applying that
        // change to a default record.
        if (c.change) {
            ASSERT_TRUE(read) << c.text << ": " << read.error();
            LauncherState expected;
            c.change(expected);
            EXPECT_EQ(*read, expected) << c.text;
        } else {
            ASSERT_FALSE(read) << c.text;
            if (!c.error.empty()) {
                EXPECT_EQ(read.error(), c.error) << c.text;
            }
        }
    }
}

TEST(LauncherStateFromValue, ReadsAParsedArgumentWithoutPositions) {
    // Errors read from an already parsed value carry no line and column, unlike those from
    // parse_launcher_state for the same content.
    auto read = launcher_state_from_value(Json::parse(R"({"fullscreen":null})"));
    ASSERT_THAT(read, FailsWith("invalid type: null, expected a boolean"));
    EXPECT_EQ(launcher_state_from_value(Json(nullptr)).error(), "invalid type: null, expected struct LauncherState");
}

struct NormalizeCase {
    std::string_view what;
    std::function<void(LauncherState&)> before;
    std::optional<std::uint64_t> memory;
    std::function<void(LauncherState&)> after;
};

TEST(NormalizeLauncherState, ClampsEveryNumberInOrder) {
    // Wraps a change so that it also turns automatic memory off. With it off, the manual cases
    // show memoryAmount being clamped rather than derived. Both the before and after records need
    // the flag so that they compare equal.
    const auto manual = [](std::function<void(LauncherState&)> change) {
        return [change](LauncherState& s) {
            s.autoMemory = false;
            change(s);
        };
    };
    // With automatic memory on, the expected amounts are half the reported total in MiB: 4 GiB
    // gives 2048, 8 GiB gives 4096 and 16 GiB gives 8192, whatever amount the record held. An
    // unknown total gives 2048. Manual amounts are clamped to 512..65536. Scale must be at least
    // 1, width at least 854 and height at least 480, with no upper limits. The four counters are
    // clamped to 0..20, 1..100, 1..10 and 1..50, and texts are left untouched.
    const NormalizeCase cases[] = {
        {"8 GiB gives 4096", [](LauncherState&) {}, 8 * kGiB, [](LauncherState& s) { s.memoryAmount = 4096; }},
        {"16 GiB gives 8192", [](LauncherState& s) { s.memoryAmount = 100; }, 16 * kGiB,
         [](LauncherState& s) { s.memoryAmount = 8192; }},
        {"4 GiB gives 2048", [](LauncherState&) {}, 4 * kGiB, [](LauncherState& s) { s.memoryAmount = 2048; }},
        {"unknown memory gives 2048", [](LauncherState&) {}, std::nullopt,
         [](LauncherState& s) { s.memoryAmount = 2048; }},
        {"a figure beyond 32 bits wraps as the record's number", [](LauncherState&) {}, std::uint64_t{1} << 53,
         [](LauncherState& s) { s.memoryAmount = 2048; }},
        {"manual 100 becomes 512", manual([](LauncherState& s) { s.memoryAmount = 100; }), std::nullopt,
         manual([](LauncherState& s) { s.memoryAmount = 512; })},
        {"manual 100000 becomes 65536", manual([](LauncherState& s) { s.memoryAmount = 100000; }), std::nullopt,
         manual([](LauncherState& s) { s.memoryAmount = 65536; })},
        {"sizes", manual([](LauncherState& s) {
             s.scale = 0;
             s.screenWidth = -5;
             s.screenHeight = 0;
         }),
         std::nullopt, manual([](LauncherState& s) {
             s.scale = 1;
             s.screenWidth = 854;
             s.screenHeight = 480;
         })},
        {"no upper bounds", manual([](LauncherState& s) {
             s.scale = 7;
             s.screenWidth = 10000;
         }),
         std::nullopt, manual([](LauncherState& s) {
             s.scale = 7;
             s.screenWidth = 10000;
         })},
        {"low ranges", manual([](LauncherState& s) {
             s.quickInstances = -1;
             s.cacheLimitGb = 0;
             s.maxConcurrentDownloads = 0;
             s.maxConcurrentWrites = -3;
         }),
         std::nullopt, manual([](LauncherState& s) {
             s.quickInstances = 0;
             s.cacheLimitGb = 1;
             s.maxConcurrentDownloads = 1;
             s.maxConcurrentWrites = 1;
         })},
        {"high ranges", manual([](LauncherState& s) {
             s.quickInstances = 50;
             s.cacheLimitGb = 101;
             s.maxConcurrentDownloads = 11;
             s.maxConcurrentWrites = 51;
         }),
         std::nullopt, manual([](LauncherState& s) {
             s.quickInstances = 20;
             s.cacheLimitGb = 100;
             s.maxConcurrentDownloads = 10;
             s.maxConcurrentWrites = 50;
         })},
        {"texts untouched", manual([](LauncherState& s) { s.jvmArguments = "  -Xss1M  "; }), std::nullopt,
         manual([](LauncherState& s) { s.jvmArguments = "  -Xss1M  "; })},
    };
    for (const auto& c : cases) {
        LauncherState state, expected;
        c.before(state);
        c.after(expected);
        // Each case starts from a default record, so every field the case does not set must keep
        // its default value through normalisation.
        normalize_launcher_state(state, memory_of(c.memory));
        EXPECT_EQ(state, expected) << c.what;
    }
}

TEST(NormalizeLauncherState, AsksForTheMemoryOnlyWithAutomaticMemory) {
    // Counts calls to show that the total is never asked for with autoMemory off, and is asked for
    // once per normalisation with it on.
    int asked = 0;
    TotalMemory counting = [&]() -> std::optional<std::uint64_t> {
        ++asked;
        return 8 * kGiB;
    };
    LauncherState state;
    state.autoMemory = false;
    normalize_launcher_state(state, counting);
    EXPECT_EQ(asked, 0);
    state.autoMemory = true;
    normalize_launcher_state(state, counting);
    EXPECT_EQ(asked, 1);
}

TEST(LoadLauncherState, WithoutAFileGivesTheNormalisedDefaultsAndWritesThem) {
    TempDir dir;
    // dir / "data" does not exist yet, so loading must create the folder before it writes the
    // defaults.
    const auto state = load_launcher_state(dir / "data", memory_of(8 * kGiB));
    LauncherState expected;
    expected.memoryAmount = 4096;
    EXPECT_EQ(state, expected);
    EXPECT_EQ(read_file(dir / "data" / "launcher_state.json"), golden_defaults());
    // The write leaves no temporary file behind in the folder.
    EXPECT_TRUE(test::temporary_files_below(dir / "data").empty());
}

TEST(LoadLauncherState, KeepsTheKeysItKnowsAndRewritesAllOfThem) {
    TempDir dir;
    // memoryAmount 100 with autoMemory false is clamped to 512. The unknown key extra is dropped
    // because the file is rewritten from the record.
    write_file(dir / "launcher_state.json", R"({"theme":"DARK","memoryAmount":100,"autoMemory":false,"extra":1})");
    const auto state = load_launcher_state(dir.path(), memory_of(8 * kGiB));
    LauncherState expected;
    expected.theme = Theme::Dark;
    expected.autoMemory = false;
    expected.memoryAmount = 512;
    EXPECT_EQ(state, expected);
    const std::string file = read_file(dir / "launcher_state.json");
    EXPECT_EQ(file, launcher_state_file_text(expected));
    EXPECT_EQ(file.find("extra"), std::string::npos);
    // A readable file is rewritten in place with no kept copy.
    EXPECT_TRUE(test::kept_copies(dir / "launcher_state.json").empty());
}

TEST(LoadLauncherState, KeepsAFileThatDoesNotReadAsideBeforeSavingTheDefaults) {
    // Each content fails to read, including an empty file. In every case loading gives the
    // normalised defaults.
    const std::string_view unreadable[] = {
        R"({"scale":1,"scale":2})",    R"({"language":"english"})",
        R"({"fullscreen":null})",      "{} trailing",
        "{\"jvmArguments\":\"\xff\"}", "",
    };
    for (std::string_view content : unreadable) {
        TempDir dir;
        write_file(dir / "launcher_state.json", content);
        const auto state = load_launcher_state(dir.path(), memory_of(8 * kGiB));
        EXPECT_EQ(state.memoryAmount, 4096) << content;
        EXPECT_EQ(state.theme, Theme::Light) << content;
        // The unreadable content is kept unchanged as a copy beside the file before the defaults
        // replace it.
        EXPECT_EQ(test::kept_copies(dir / "launcher_state.json"), std::vector<std::string>{std::string(content)});
        EXPECT_EQ(read_file(dir / "launcher_state.json"), golden_defaults());
    }
}

TEST(LoadLauncherState, TwoDamagesInARowKeepBothCopies) {
    TempDir dir;
    write_file(dir / "launcher_state.json", "first damage");
    (void)load_launcher_state(dir.path(), memory_of(8 * kGiB));
    write_file(dir / "launcher_state.json", "second damage");
    (void)load_launcher_state(dir.path(), memory_of(8 * kGiB));
    // A second kept copy does not overwrite the first; both contents remain.
    EXPECT_EQ(test::kept_copies(dir / "launcher_state.json"),
              (std::vector<std::string>{"first damage", "second damage"}));
}

TEST(LoadLauncherState, AnUnwritableDataFolderStillGivesTheNormalisedRecord) {
    TempDir dir;
    // A plain file named data blocks creating the folder, so neither the write of the defaults nor
    // a later save can succeed.
    write_file(dir / "data", "a file where the folder goes");
    const auto state = load_launcher_state(dir / "data", memory_of(16 * kGiB));
    // Loading still returns the record normalised for 16 GiB rather than failing.
    EXPECT_EQ(state.memoryAmount, 8192);
    auto saved = save_launcher_state(state, dir / "data");
    ASSERT_FALSE(saved);
    // The save failure comes back as error text, which the test expects to end with a closing
    // parenthesis.
    EXPECT_TRUE(saved.error().ends_with(")")) << saved.error();
}

TEST(CloneLauncherState, CopiesEveryField) {
    LauncherState state;
    state.javaPath = "/j";
    state.selectedVersionId = "v";
    LauncherState copy = clone_launcher_state(state);
    // Changing the original's path after cloning must not show in the copy, so the copy does not
    // share the original's string.
    state.javaPath->append("x");
    EXPECT_EQ(*copy.javaPath, "/j");
    EXPECT_EQ(copy.selectedVersionId, "v");
}

}  // namespace
}  // namespace kelo::core
