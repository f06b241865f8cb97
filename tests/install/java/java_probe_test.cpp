/*
 * Checks how Java's version output is read, both from given text and by running a program. The
 * first two tests feed strings straight to the parsers for the major number and for the version
 * line. The ProbeJava tests write a fake java with chosen stream texts and exit code into a
 * temporary folder, then probe it by full path or by bare name on a given search path. Together
 * they pin that the major survives a nonzero exit while the line does not, and that a program that
 * cannot start yields nothing.
 */
#include <gtest/gtest.h>

#include "install/java/java_probe.h"
#include "support/fake_java.h"
#include "support/temp_dir.h"

namespace kelo::install {
namespace {

using test::FakeJava;
using test::TempDir;
using test::write_fake_java;

TEST(JavaMajorFromOutput, ReadsTheFirstQuotedVersion) {
    // Each case pairs raw output with the major it should yield, or nullopt when no major can be
    // read.
    struct Case {
        std::string_view text;
        std::optional<std::uint32_t> expected;
    };
    // Worked cases: a plus sign is skipped, so +11.0.2 gives 11. 25-ea is unreadable while 25.0.1
    // before a CRLF gives 25. An unparsable or unclosed quoted version on one line lets the next
    // line's 17 win. 99999999999 does not fit in 32 bits and gives nullopt.
    const Case cases[] = {
        {"java version \"1.8.0_391\"\nJava(TM) SE Runtime Environment", 8},
        {"openjdk version \"17.0.9\" 2023-10-17\n", 17},
        {"openjdk version \"21\" 2023-09-19", 21},
        {"java version \"1.7.0_80\"", 1},
        {"openjdk version \"1.8\"", 8},
        {"openjdk version \"1.\"", 1},
        {"openjdk version \"+11.0.2\"", 11},
        {"\r\nPicked up _JAVA_OPTIONS\r\nopenjdk version \"25-ea\" 2025\r\n", std::nullopt},
        {"openjdk version \"25.0.1\"\r\n", 25},
        {"openjdk version \"abc\"\nopenjdk version \"17.0.1\"", 17},
        {"openjdk version \"21\nopenjdk version \"17.0.1\"", 17},
        {"version 17", std::nullopt},
        {"openjdk version \"\"", std::nullopt},
        {"openjdk version \"99999999999.0\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(java_major_from_output(c.text), c.expected) << c.text;
}

TEST(JavaVersionLine, TakesTheMarkedLineElseTheFirst) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // The marked line is trimmed of spaces and the CR. Without a mark the first line is taken, so
    // text that starts with a newline gives an empty line.
    const Case cases[] = {
        {"Picked up JAVA_TOOL_OPTIONS: -Xmx1g\n  openjdk version \"17.0.9\" 2023-10-17  \r\nOpenJDK",
         "openjdk version \"17.0.9\" 2023-10-17"},
        {"\nsomething else\n", ""},
        {"  first line \nsecond", "first line"},
        {"\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(java_version_line(c.text), c.expected) << c.text;
}

TEST(ProbeJava, ReadsTheProgramsOwnOutput) {
    TempDir dir;
    auto java = dir / "java";
    write_fake_java(java, {"openjdk version \"21.0.2\" 2024-01-16\nOpenJDK Runtime Environment\n", "", 0});
    EXPECT_EQ(probe_java_major(java.string(), std::nullopt), 21u);
    EXPECT_EQ(probe_java_version(java.string(), std::nullopt), "openjdk version \"21.0.2\" 2024-01-16");
}

TEST(ProbeJava, TheMajorIgnoresTheExitCodeAndTheLineDoesNot) {
    TempDir dir;
    auto java = dir / "java";
    write_fake_java(java, {"openjdk version \"17.0.1\"\n", "", 1});
    EXPECT_EQ(probe_java_major(java.string(), std::nullopt), 17u);
    EXPECT_EQ(probe_java_version(java.string(), std::nullopt), std::nullopt);
}

TEST(ProbeJava, ReadsStandardErrorBeforeStandardOutput) {
    TempDir dir;
    auto java = dir / "java";
    write_fake_java(java, {"openjdk version \"11.0.2\"\n", "java version \"1.8.0_1\"\n", 0});
    EXPECT_EQ(probe_java_major(java.string(), std::nullopt), 11u);
    // With an empty first stream and unmarked text in the second, the line stays empty rather than
    // taking that text.
    write_fake_java(java, {"", "no marker here\n", 0});
    EXPECT_EQ(probe_java_version(java.string(), std::nullopt), "");
}

TEST(ProbeJava, AProgramThatCannotStartSaysNothing) {
    TempDir dir;
    EXPECT_EQ(probe_java_major((dir / "missing").string(), std::nullopt), std::nullopt);
    EXPECT_EQ(probe_java_version((dir / "missing").string(), std::nullopt), std::nullopt);
    test::write_file(dir / "plain", "not a program");
    EXPECT_EQ(probe_java_major((dir / "plain").string(), std::nullopt), std::nullopt);
}

TEST(ProbeJava, FindsABareNameOnTheGivenSearchPath) {
    TempDir dir;
    write_fake_java(dir / "bin" / "java", {"openjdk version \"17.0.9\"\n", "", 0});
    // Folders are colon separated; the empty folder comes first and is passed over to reach bin.
    const SearchPath path = (dir / "empty").string() + ":" + (dir / "bin").string();
    EXPECT_EQ(probe_java_major("java", path), 17u);
    EXPECT_EQ(probe_java_major("java", (dir / "empty").string()), std::nullopt);
}

}  // namespace
}  // namespace kelo::install
