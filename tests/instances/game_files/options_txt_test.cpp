/*
 * Checks the rewrite of the game's options.txt. Lines starting with one of the three forced keys
 * are dropped, the rest are kept byte for byte apart from line endings, and the lines in kForced
 * are appended last. write_options_txt is then checked against a missing folder, a file that is
 * not UTF-8, a directory in the file's place, a parent that is a file, and a file already at
 * kOptionsTxtLimit; it must leave no temporary file behind.
 */
#include <gtest/gtest.h>

#include "instances/game_files/options_txt.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// The three forced lines, 44 bytes in all (11 + 11 + 22), which end every rewritten file in this
// order.
constexpr std::string_view kForced = "lang:es_ec\nguiScale:2\nsoundCategory_music:0\n";

// A line is dropped only for an exact, case-sensitive key and its colon at byte zero; a leading
// space, other case, a longer key or a key with no colon keeps it.
TEST(KeepOptionLine, DropsOnlyTheThreeForcedKeysAtTheFirstByte) {
    const std::pair<std::string_view, bool> cases[] = {
        {"lang:en_us", false},
        {"lang:", false},
        {"guiScale:4", false},
        {"soundCategory_music:0.5", false},
        {"langx:1", true},
        {" lang:en_us", true},
        {"Lang:en_us", true},
        {"lang", true},
        {"soundCategory_master:1", true},
        {"", true},
        {"guiscale:2", true},
    };
    for (const auto& [line, kept] : cases) EXPECT_EQ(keep_option_line(line), kept) << line;
}

// Carriage return plus line feed becomes a line feed, a lone carriage return stays, a missing
// final newline is added, empty lines are kept, and bytes that are not UTF-8 pass through
// unchanged.
TEST(RewriteOptions, FollowsTheLineRulesOfTheFile) {
    const std::pair<std::string_view, std::string> cases[] = {
        {"", std::string(kForced)},
        {"fov:0.5\nlang:en_us\nmaxFps:60\n", "fov:0.5\nmaxFps:60\n" + std::string(kForced)},
        {"a:1\r\nb:2\r\n", "a:1\nb:2\n" + std::string(kForced)},
        {"a:1\n\nb:2", "a:1\n\nb:2\n" + std::string(kForced)},
        {"a:1\rb:2\n", "a:1\rb:2\n" + std::string(kForced)},
        {"last\r", "last\r\n" + std::string(kForced)},
        {"\n", "\n" + std::string(kForced)},
        {"bad:\xff\xfe\nlang:x\n", "bad:\xff\xfe\n" + std::string(kForced)},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(rewrite_options(input), expected) << input;
}

// Running the rewrite on its own output must change nothing, so a later start does not pile up
// forced lines or edit the endings again.
TEST(RewriteOptions, IsStableOnItsOwnOutput) {
    const std::string once = rewrite_options("x:1\r\nlang:en_us\ny:2");
    EXPECT_EQ(rewrite_options(once), once);
}

TEST(WriteOptionsTxt, WritesTheForcedLinesIntoANewFolder) {
    TempDir dir;
    ASSERT_TRUE(write_options_txt(dir / "inst"));
    EXPECT_EQ(read_file(dir / "inst" / "options.txt"), kForced);
    // No temporary file may remain below the new instance folder after the write.
    EXPECT_TRUE(test::temporary_files_below(dir / "inst").empty());
}

TEST(WriteOptionsTxt, KeepsTheOtherOptionsOfAFileThatIsNotUtf8) {
    TempDir dir;
    write_file(dir / "options.txt", "lang:en_us\nlastServer:\xe9t\xe9\n");
    ASSERT_TRUE(write_options_txt(dir.path()));
    // The non-UTF-8 bytes of the other line stay as they were; only the language line goes.
    EXPECT_EQ(read_file(dir / "options.txt"), "lastServer:\xe9t\xe9\n" + std::string(kForced));
}

TEST(WriteOptionsTxt, LeavesAFileThatCannotBeReadAlone) {
    TempDir dir;
    fs::create_directories(dir / "options.txt");
    auto result = write_options_txt(dir.path());
    ASSERT_THAT(result, FailsWith("No se pudo leer options.txt: Is a directory (os error 21)"));
    // The failed read must neither replace nor remove the directory in the file's place.
    EXPECT_TRUE(fs::is_directory(dir / "options.txt"));
}

// A file at its limit whose rewrite would pass it is left as it is, with a text; one whose
// forced lines take no more room than the ones they replace is rewritten.
TEST(WriteOptionsTxt, NeverWritesAFilePastItsLimit) {
    // Adds 22-byte lines while one more still fits, then a last line of x characters sized so that
    // the total is exactly kOptionsTxtLimit bytes.
    const auto at_the_limit = [](std::string head) {
        const std::string line = "key_of_some_mod:value\n";
        while (head.size() + line.size() <= kOptionsTxtLimit) head += line;
        head += std::string(kOptionsTxtLimit - head.size() - 1, 'x') + "\n";
        return head;
    };
    // A 106-byte language line: dropping it frees more than the 44 bytes the forced lines take, so
    // the rewrite is 62 bytes shorter and is allowed.
    const std::string long_language = "lang:" + std::string(100, 'e') + "\n";
    struct Case {
        const char* what;
        std::string content;
        bool rewritten;
    };
    const Case cases[] = {
        {"no forced line", at_the_limit(""), false},
        {"a longer language line", at_the_limit(long_language), true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_EQ(c.content.size(), kOptionsTxtLimit) << c.what;
        write_file(dir / "options.txt", c.content);
        const auto written = write_options_txt(dir.path());
        EXPECT_LE(fs::file_size(dir / "options.txt"), kOptionsTxtLimit) << c.what;
        if (c.rewritten) {
            EXPECT_THAT(written, IsOk()) << c.what;
            EXPECT_EQ(read_file(dir / "options.txt"), rewrite_options(c.content)) << c.what;
        } else {
            EXPECT_THAT(written, FailsWith(std::string(kOptionsTxtTooLarge))) << c.what;
            EXPECT_EQ(read_file(dir / "options.txt"), c.content) << c.what;
        }
        EXPECT_TRUE(test::temporary_files_below(dir.path()).empty()) << c.what;
    }
}

TEST(WriteOptionsTxt, ReportsAFolderThatCannotBeMade) {
    TempDir dir;
    write_file(dir / "file", "x");
    // The parent is a regular file, so the folder cannot be made and the operating system's text
    // comes back as the error.
    auto result = write_options_txt(dir / "file" / "inst");
    ASSERT_THAT(result, FailsWith("Not a directory (os error 20)"));
}

}  // namespace
}  // namespace kelo::instances
