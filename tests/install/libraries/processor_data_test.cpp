/*
 * Tests the helpers for Forge installer processor data. One reads data values in their bracket,
 * quote and path forms. One builds the ordered key/value map from an install profile. One
 * substitutes {KEY} placeholders in arguments. One decides whether a processor's declared outputs
 * already exist with the right hashes.
 */
#include <gtest/gtest.h>

#include "base/digest.h"
#include "base/json.h"
#include "install/libraries/processor_data.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::install {
namespace {

struct FormCase {
    std::string_view value;
    std::string expected;
};

TEST(ProcessorDataValue, ReadsEachFormOfADataValue) {
    const std::filesystem::path root = "/data";
    // A bracketed coordinate becomes its path under root/libraries, and doubled brackets give the
    // same path. Quoted text loses its surrounding quotes. A leading slash is joined under
    // root/data, so "/data/client.lzma" becomes "/data/data/client.lzma". Unbalanced markers are
    // kept as written.
    const FormCase cases[] = {
        {"[net.minecraft:client:1.20.1:slim]", "/data/libraries/net/minecraft/client/1.20.1/client-1.20.1-slim.jar"},
        {"[[a:b:1]]", "/data/libraries/a/b/1/b-1.jar"},
        {"'1.20.1'", "1.20.1"},
        {"''x''", "x"},
        {"/data/client.lzma", "/data/data/client.lzma"},
        {"abc'", "abc'"},
        {"[a:b:1", "[a:b:1"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        auto value = processor_data_value(c.value, root);
        ASSERT_TRUE(value) << c.value;
        EXPECT_EQ(*value, c.expected) << c.value;
    }
    EXPECT_FALSE(processor_data_value("[a:..:1]", root));
}

// SIDE, MINECRAFT_JAR, ROOT, MINECRAFT_VERSION and LIBRARY_DIR come first. MINECRAFT_JAR is
// root/versions/v/v.jar. A data key's client value replaces a fixed key in place, so ROOT stays
// third. Keys with only a server value are left out.
TEST(BuildProcessorData, PutsTheFixedKeysFirstAndLetsDataReplaceThem) {
    const Json profile = Json::parse(R"({"minecraft":"1.20.1","data":{
        "MAPPINGS":{"client":"[de.oceanlabs.mcp:mcp_config:1.20.1@zip]","server":"x"},
        "ROOT":{"client":"'elsewhere'"},
        "SERVER_ONLY":{"server":"y"}}})");
    auto data = build_processor_data(profile, "/r");
    ASSERT_THAT(data, IsOk());
    const ProcessorData expected = {
        {"SIDE", "client"},
        {"MINECRAFT_JAR", "/r/versions/1.20.1/1.20.1.jar"},
        {"ROOT", "elsewhere"},
        {"MINECRAFT_VERSION", "1.20.1"},
        {"LIBRARY_DIR", "/r/libraries"},
        {"MAPPINGS", "/r/libraries/de/oceanlabs/mcp/mcp_config/1.20.1/mcp_config-1.20.1.zip"},
    };
    EXPECT_EQ(*data, expected);
    // This profile, with empty data and no minecraft field, is refused.
    EXPECT_FALSE(build_processor_data(Json::parse(R"({"data":{}})"), "/r"));
}

struct PlaceholderCase {
    std::string_view text;
    std::string_view expected;
};

// Replacement text is not scanned again, so {A} yields {B}. Unknown keys stay as written. In {{B}}
// the inner placeholder is replaced and the outer braces are kept. Stray braces are untouched.
TEST(ReplaceDataPlaceholders, ReplacesKnownKeysInOneLeftToRightPass) {
    const ProcessorData data = {{"A", "{B}"}, {"B", "bee"}, {"SIDE", "client"}};
    const PlaceholderCase cases[] = {
        {"{SIDE}", "client"}, {"--side={SIDE}/{B}", "--side=client/bee"},
        {"{A}", "{B}"},       {"{UNKNOWN}{B}", "{UNKNOWN}bee"},
        {"{{B}}", "{bee}"},   {"{", "{"},
        {"}{", "}{"},         {"no braces", "no braces"},
        {"{B", "{B"},         {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(replace_data_placeholders(c.text, data), c.expected) << c.text;
}

// A bracketed coordinate becomes its path under root/libraries, and any other argument passes
// through unchanged.
TEST(ProcessorArgument, TurnsALibraryReferenceIntoItsPath) {
    auto arg = processor_argument("[de.oceanlabs.mcp:mcp_config:1.20.1@zip]", "/r");
    ASSERT_TRUE(arg);
    EXPECT_EQ(*arg, "/r/libraries/de/oceanlabs/mcp/mcp_config/1.20.1/mcp_config-1.20.1.zip");
    EXPECT_EQ(*processor_argument("--flag", "/r"), "--flag");
}

struct DoneCase {
    const char* name;
    std::string processor;
    bool done;
};

// A processor whose sides omit client counts as done. So does one that declares no outputs. Output
// keys get placeholders substituted and relative paths resolved under root/libraries. A
// 40-character hash must match exactly, while a hash of another length only needs the file to
// exist. Files named after --output or --out-jar must exist. A trailing flag with no value, or
// outputs that are not an object, means not done.
TEST(ForgeProcessorDone, ChecksEveryDeclaredOutput) {
    test::TempDir root;
    const std::string content = "output bytes";
    const std::string hash = sha1_hex(content);
    std::string upper = hash;
    // The upper-case copy shows that the hash comparison is case-sensitive.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    test::write_file(root / "libraries/out/present.jar", content);
    const std::string absolute = (root / "libraries/out/present.jar").string();
    const ProcessorData data = {{"PRESENT", absolute},
                                {"HASH", "'" + hash + "'"},
                                {"REAL_HASH", hash},
                                {"MISSING", (root / "libraries/out/missing.jar").string()}};
    const DoneCase cases[] = {
        {"server only", R"({"sides":["server"],"outputs":{"{MISSING}":""}})", true},
        {"no outputs", R"({"args":["--input","x"]})", true},
        {"output with its hash", R"({"outputs":{"{PRESENT}":"{REAL_HASH}"}})", true},
        {"output with a literal hash", R"({"outputs":{"out/present.jar":")" + hash + R"("}})", true},
        {"output relative to libraries", R"({"outputs":{"out/present.jar":""}})", true},
        {"output missing", R"({"outputs":{"{MISSING}":""}})", false},
        {"wrong hash", R"({"outputs":{"{PRESENT}":"0000000000000000000000000000000000000000"}})", false},
        {"upper-case hash", R"({"outputs":{"{PRESENT}":")" + upper + R"("}})", false},
        {"other-length hash", R"({"outputs":{"{PRESENT}":"abc"}})", true},
        {"--output present", R"({"args":["--output","{PRESENT}"]})", true},
        {"--out-jar missing", R"({"args":["--out-jar","{MISSING}"]})", false},
        {"client side listed", R"({"sides":["client","server"],"args":["--output","{MISSING}"]})", false},
        {"--output last", R"({"args":["--output"]})", false},
        {"outputs not an object", R"({"outputs":[]})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(forge_processor_done(Json::parse(c.processor), root.path(), data), c.done) << c.name;
}

}  // namespace
}  // namespace kelo::install
