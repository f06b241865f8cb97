/*
 * Tests the rules for command request bodies. Arguments must be a single JSON object or nothing at
 * all. An octet-stream content type, parameters allowed, marks a raw body. body_limit picks the
 * size cap and refusal text. Arguments sent beside a raw body arrive percent-encoded in a header
 * and must decode to an object.
 */
#include <gtest/gtest.h>

#include "core/call_body_rules.h"

namespace kelo::core {
namespace {

TEST(CheckCommandArgs, TakesAnObjectOrNothingWithoutBuildingIt) {
    EXPECT_TRUE(check_command_args(""));
    EXPECT_TRUE(check_command_args(R"( {"fileBytes":[1,2,3]} )"));
    // Blanks are neither an object nor the empty body of no arguments.
    for (std::string_view bad : {"[1]", "\"text\"", "{broken", "{} {}", "null", " ", " \n", "\t"})
        EXPECT_FALSE(check_command_args(bad)) << bad;
}

TEST(RawBody, IsTheOctetStreamTypeWithTheLargerLimit) {
    EXPECT_TRUE(is_raw_body("application/octet-stream"));
    EXPECT_TRUE(is_raw_body("application/octet-stream; charset=binary"));
    EXPECT_FALSE(is_raw_body("application/json"));
    EXPECT_FALSE(is_raw_body(""));
}

// JSON bodies always get 64 MiB and the fixed refusal, even when the command's limit is lower. Raw
// bodies get 1 GiB unless the command's limit is lower. The command's own text is used only when
// it has one.
TEST(BodyLimit, IsTheBridgesLimitOrTheCommandsLowerOne) {
    struct Case {
        const char* label;
        bool raw;
        BytesLimit command;
        std::size_t max;
        std::string refusal;
    };
    const Case cases[] = {
        {"JSON arguments", false, BytesLimit(16, "own"), std::size_t{64} << 20, "command arguments too large"},
        {"a file", true, BytesLimit(), std::size_t{1} << 30,
         "The file is too large: the launcher takes files of up to 1 GiB"},
        {"a file for a command with a lower limit", true, BytesLimit(16, "own"), 16, "own"},
        {"a lower limit without its own text", true, BytesLimit(16), 16,
         "The file is too large: the launcher takes files of up to 1 GiB"},
    };
    for (const auto& c : cases) {
        const BytesLimit limit = body_limit(c.raw, c.command);
        EXPECT_EQ(limit.max, c.max) << c.label;
        EXPECT_EQ(limit.refusal, c.refusal) << c.label;
    }
}

TEST(ArgumentsFromHeader, DecodesTheObjectBesideARawBody) {
    // The header decodes to {"fileName":"café.zip"}. An empty header gives an empty body,
    // "%5B1%5D" decodes to an array, and "%zz" is not a valid escape.
    EXPECT_EQ(*arguments_from_header("%7B%22fileName%22%3A%22caf%C3%A9.zip%22%7D"), R"({"fileName":"café.zip"})");
    EXPECT_EQ(*arguments_from_header(""), "");
    EXPECT_FALSE(arguments_from_header("%5B1%5D"));
    EXPECT_FALSE(arguments_from_header("%7B%zz"));
}

}  // namespace
}  // namespace kelo::core
