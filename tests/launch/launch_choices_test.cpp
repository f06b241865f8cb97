/*
 * Tests the pure decisions a launch makes, each driven through a table of inputs and expected
 * outputs. They cover which game version and loader an identifier and its documents name, and when
 * a loader version must be looked up. They also cover the JVM argument list, how long a Microsoft
 * session counts as fresh, and the masked command line logged at launch.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "launch/game_version.h"
#include "launch/jvm_arguments.h"
#include "launch/launch_pipeline.h"

namespace kelo::launch {
namespace {

// Stands in for the NeoForge lookup: only 21.1.77 maps to a game version, and every other NeoForge
// version gets none.
std::optional<std::string> neoforge_game(std::string_view version) {
    if (version == "21.1.77") return std::string("1.21.1");
    return std::nullopt;
}

TEST(ChooseGameVersion, ReadsDocumentsThenTheIdentifier) {
    struct Case {
        std::string id;
        std::vector<std::string> documents;  // "" for a missing one
        GameVersionChoice expected;
    };
    // Without documents the identifier is split: forge-<game>-<loader>,
    // fabric-loader-<game>-<loader>, neoforge-<loader> through the lookup, and
    // quilt-loader-<loader>, which keeps the whole id as the game. Pre-release suffixes such as
    // -pre1 and -rc1 stay part of the game version. With documents the loader version is always
    // empty and a vanilla loader counts as none. Across two documents, the loader comes from the
    // first and the game from the second's inheritsFrom. Non-object documents and non-string
    // fields are ignored, falling back to the id.
    const Case cases[] = {
        {"1.20.1", {}, {"1.20.1", {}, {}}},
        {"forge-1.20.1-47.2.0", {}, {"1.20.1", "forge", "47.2.0"}},
        {"fabric-loader-1.21.1-0.16.10", {}, {"1.21.1", "fabric", "0.16.10"}},
        {"quilt-loader-0.26.4", {}, {"quilt-loader-0.26.4", "quilt", "0.26.4"}},
        {"neoforge-21.1.77", {}, {"1.21.1", "neoforge", "21.1.77"}},
        {"1.21-pre1", {}, {"1.21-pre1", {}, {}}},
        {"1.20.5-rc1", {}, {"1.20.5-rc1", {}, {}}},
        {"my-pack",
         {R"({"inheritsFrom": "fabric-loader-0.15.0-1.20.1", "loader": "fabric"})"},
         {"1.20.1", "fabric", {}}},
        {"pack", {R"({"loader": "vanilla", "loaderVersion": "0.15.0"})"}, {"pack", {}, {}}},
        {"pack",
         {R"({"loader": "forge", "inheritsFrom": "1.19"})", R"({"loader": "fabric", "inheritsFrom": "1.20.1"})"},
         {"1.20.1", "forge", {}}},
        {"pack", {"[1]", R"({"gameVersion": "x", "inheritsFrom": 5})"}, {"pack", {}, {}}},
        {"snap-25.1-x", {}, {"25.1", {}, {}}},
        {"pre-pack",
         {R"({"inheritsFrom": "fabric-loader-1.21-pre1-0.16.10", "loader": "fabric"})"},
         {"1.21-pre1", "fabric", {}}},
        {"fabric-loader-1.20.5-rc1-0.16.10", {}, {"1.20.5-rc1", "fabric", "0.16.10"}},
        {"forge-1.20.1-47.2.0",
         {R"({"inheritsFrom": "forge-1.20.1-47.2.0", "loader": "forge"})"},
         {"1.20.1", "forge", {}}},
        {"mod-pack", {R"({"inheritsFrom": "1.20.1-preview", "loader": "fabric"})"}, {"1.20.1", "fabric", {}}},
    };
    for (const auto& c : cases) {
        std::vector<Json> documents;
        for (const auto& text : c.documents) documents.push_back(text.empty() ? Json() : Json::parse(text));
        EXPECT_EQ(choose_game_version(c.id, documents, &neoforge_game), c.expected) << c.id;
    }
    // A missing, empty or "latest" version asks for a lookup, and so does "0.16.10", while
    // "0.16.9" is used as given.
    for (const char* version : {"", "latest", "0.16.10"}) EXPECT_TRUE(needs_loader_lookup(std::string(version)));
    EXPECT_TRUE(needs_loader_lookup(std::nullopt));
    EXPECT_FALSE(needs_loader_lookup(std::string("0.16.9")));
}

TEST(ComposeJvmArguments, HeapCollectorAndFilteredUserArguments) {
    testing::internal::CaptureStderr();
    // Doubled spaces collapse and the ideographic space also separates arguments. -JavaAgent and
    // -XX:OnError are dropped with one stderr line each, and the remaining user arguments follow
    // the heap flag and fixed G1 flags in their given order.
    const auto args = compose_jvm_arguments(4096, "-Xss2M  -JavaAgent:x.jar  -XX:OnError=cmd\u3000-Dok=1");
    const std::string log = testing::internal::GetCapturedStderr();
    const std::vector<std::string> expected = {"-Xmx4096M",
                                               "-XX:+UseG1GC",
                                               "-XX:+ParallelRefProcEnabled",
                                               "-XX:MaxGCPauseMillis=200",
                                               "-XX:+UnlockExperimentalVMOptions",
                                               "-XX:+DisableExplicitGC",
                                               "-XX:+AlwaysPreTouch",
                                               "-XX:G1NewSizePercent=30",
                                               "-XX:G1MaxNewSizePercent=40",
                                               "-XX:G1ReservePercent=20",
                                               "-XX:G1HeapRegionSize=8M",
                                               "-Xss2M",
                                               "-Dok=1"};
    EXPECT_EQ(args, expected);
    EXPECT_EQ(log,
              "[SECURITY] Filtered out potentially dangerous JVM argument: -JavaAgent:x.jar\n"
              "[SECURITY] Filtered out potentially dangerous JVM argument: -XX:OnError=cmd\n");
}

TEST(MicrosoftSessionIsFresh, EightHoursWithAToken) {
    struct Case {
        std::optional<std::uint64_t> refreshed_at;
        bool token;
        bool fresh;
    };
    const std::uint64_t now = 1'700'000'000;
    // 28'800 seconds is eight hours. A refresh exactly that old is still fresh, one second older
    // is not, and a refresh time in the future counts as fresh. Without a token or a refresh time
    // the session is never fresh.
    const Case cases[] = {
        {now - 28'800, true, true}, {now - 28'801, true, false}, {now + 50, true, true},
        {now, false, false},        {std::nullopt, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(microsoft_session_is_fresh(c.refreshed_at, c.token, now), c.fresh) << c.refreshed_at.value_or(0);
}

TEST(LaunchLogLine, QuotesEachPartAndMasksTheToken) {
    // The token is masked wherever it appears, even inside a larger part, and an empty token masks
    // nothing.
    EXPECT_EQ(launch_log_line("/usr/bin/java", {"--accessToken", "tok", "x=tok;"}, "tok"),
              "[LAUNCH] \"/usr/bin/java\" \"--accessToken\" \"********\" \"x=********;\"\n");
    EXPECT_EQ(launch_log_line("java", {"a"}, ""), "[LAUNCH] \"java\" \"a\"\n");
}

}  // namespace
}  // namespace kelo::launch
