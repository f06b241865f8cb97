/*
 * Checks which Java major a game version needs. A version document at versions/<id>/<id>.json
 * under the data folder takes precedence, and its javaVersion.majorVersion is rounded to one of 8,
 * 17, 21 or 25. When there is no document, or it lacks a non-negative integer major, the id alone
 * decides.
 */
#include <gtest/gtest.h>

#include "install/java/java_requirement.h"
#include "support/temp_dir.h"

namespace kelo::install {
namespace {

using test::TempDir;
using test::write_file;

// Writes the document where required_java_major looks for it, named after the id twice.
void write_document(const TempDir& data, std::string_view id, std::string_view text) {
    const std::string name(id);
    write_file(data / "versions" / name / (name + ".json"), text);
}

TEST(RequiredJavaMajor, FollowsTheVersionDocument) {
    struct Case {
        std::string_view document;
        std::uint32_t expected;
    };
    // Below 16 gives 8, 16 to 20 gives 17, 21 to 24 gives 21, and 25 or more gives 25; for example
    // 22 becomes 21 and 99 becomes 25.
    const Case cases[] = {
        {R"({"javaVersion":{"component":"java-runtime-alpha","majorVersion":16}})", 17},
        {R"({"javaVersion":{"majorVersion":17}})", 17},
        {R"({"javaVersion":{"majorVersion":20}})", 17},
        {R"({"javaVersion":{"majorVersion":15}})", 8},
        {R"({"javaVersion":{"majorVersion":8}})", 8},
        {R"({"javaVersion":{"majorVersion":0}})", 8},
        {R"({"javaVersion":{"majorVersion":21}})", 21},
        {R"({"javaVersion":{"majorVersion":22}})", 21},
        {R"({"javaVersion":{"majorVersion":24}})", 21},
        {R"({"javaVersion":{"majorVersion":25}})", 25},
        {R"({"javaVersion":{"majorVersion":99}})", 25},
    };
    for (const auto& c : cases) {
        TempDir data;
        // The id alone would say 8; the document decides.
        write_document(data, "1.12.2", c.document);
        EXPECT_EQ(required_java_major(data.path(), "1.12.2"), c.expected) << c.document;
    }
}

TEST(RequiredJavaMajor, FallsBackToTheVersionNumber) {
    struct Case {
        std::string_view id;
        std::uint32_t expected;
    };
    // Release ids split at 1.17, 1.20.5 and 1.26. A snapshot id or an empty id gives 8. A loader
    // id is read by the game version it ends with, so fabric-loader-0.16.10-1.21.1 gives 21.
    const Case cases[] = {
        {"1.16.5", 8},  {"1.8.9", 8},   {"1.17", 17},   {"1.17.1", 17}, {"1.20.4", 17},
        {"1.20.5", 21}, {"1.20.6", 21}, {"1.21.1", 21}, {"1.25", 21},   {"1.26", 25},
        {"26.1", 25},   {"25.1", 8},    {"24w14a", 8},  {"", 8},        {"fabric-loader-0.16.10-1.21.1", 21},
    };
    // One empty data folder serves every case, so no document exists and only the id counts.
    TempDir data;
    for (const auto& c : cases) EXPECT_EQ(required_java_major(data.path(), c.id), c.expected) << c.id;
}

TEST(RequiredJavaMajor, IgnoresADocumentWithoutAUsableMajor) {
    // Each of these leaves the id 1.21.1 to give 21: not JSON, a non-object, a bare number, a
    // string, a negative, a float, or a missing key.
    const std::string_view documents[] = {
        "not json",
        "[1, 2]",
        R"({"javaVersion":17})",
        R"({"javaVersion":{"majorVersion":"21"}})",
        R"({"javaVersion":{"majorVersion":-1}})",
        R"({"javaVersion":{"majorVersion":21.0}})",
        R"({"javaVersion":{}})",
        R"({"id":"1.21.1"})",
    };
    for (auto document : documents) {
        TempDir data;
        write_document(data, "1.21.1", document);
        EXPECT_EQ(required_java_major(data.path(), "1.21.1"), 21u) << document;
    }
}

}  // namespace
}  // namespace kelo::install
