/*
 * Tests how installer stage messages become launch-progress events. Covered are the JSON shape of
 * a progress value, the mapping of each stage into a band of the overall bar, and the throttle
 * that drops frequent updates. The last test covers the relay task that reads a broadcast channel
 * and sends only what the throttle admits. A fake clock makes the 50 ms window exact.
 */
#include <gtest/gtest.h>

#include <limits>

#include "base/json_writer.h"
#include "launch/launch_progress.h"
#include "recording_sink.h"
#include "support/fake_clock.h"

namespace kelo::launch {
namespace {

using namespace std::chrono_literals;
using install::StageProgress;

// Takes current before total, although StageProgress is built with total first. The fixed text
// never shows up in any expected event.
StageProgress msg(std::string stage, std::uint64_t current, std::uint64_t total) {
    return {std::move(stage), "sender's own text", total, current};
}

TEST(LaunchProgressJson, WritesTheShortestFloatTextAndNulls) {
    struct Case {
        LaunchProgress progress;
        std::string json;
    };
    // Floats are written with the fewest digits that read back to the same float, so 0.6f+0.3f
    // shows as 0.90000004; NaN and infinity become null.
    const Case cases[] = {
        {{"finished", 0.0f, std::nullopt}, R"({"status":"finished","progress":0.0,"detail":null})"},
        {{"launching", 1.0f, std::nullopt}, R"({"status":"launching","progress":1.0,"detail":null})"},
        {{"installing_libraries", 0.6f, std::nullopt},
         R"({"status":"installing_libraries","progress":0.6,"detail":null})"},
        {{"x", 0.6f + 0.3f, "3/4"}, R"({"status":"x","progress":0.90000004,"detail":"3/4"})"},
        {{"x", std::numeric_limits<float>::quiet_NaN(), std::nullopt},
         R"({"status":"x","progress":null,"detail":null})"},
        {{"x", std::numeric_limits<float>::infinity(), std::nullopt},
         R"({"status":"x","progress":null,"detail":null})"},
    };
    for (const auto& c : cases) EXPECT_EQ(write_json_compact(launch_progress_json(c.progress)), c.json);
}

TEST(StageProgressEvent, MapsStagesIntoTheirBands) {
    struct Case {
        StageProgress stage;
        std::string json;
    };
    // Assets fill 0.3–0.6 by bytes, libraries 0.6–0.9 by count and natives 0.9–1.0, while checking
    // and post-processing stay at their band start with no detail. For 13107200 of 91540275 bytes
    // the value is 0.3 + 0.3 × 0.1432 ≈ 0.34296, and dividing by 1048576 gives 12.5/87.3 MB.
    // Twelve of 40 libraries gives 0.6 + 0.3 × 0.3 = 0.69. Counts past the total are not clamped,
    // so 6/3 natives reach 1.1, and unknown stages use the plain ratio.
    const Case cases[] = {
        {msg("checking_assets", 0, 0), R"({"status":"checking_assets","progress":0.3,"detail":null})"},
        {msg("downloading_assets", 0, 0), R"({"status":"downloading_assets","progress":0.3,"detail":"0.0/0.0 MB"})"},
        {msg("downloading_assets", 13107200, 91540275),
         R"({"status":"downloading_assets","progress":0.34295553,"detail":"12.5/87.3 MB"})"},
        {msg("downloading_assets", 91540275, 91540275),
         R"({"status":"downloading_assets","progress":0.6,"detail":"87.3/87.3 MB"})"},
        {msg("checking_libraries", 0, 0), R"({"status":"checking_libraries","progress":0.6,"detail":null})"},
        {msg("downloading_libraries", 40, 40),
         R"({"status":"downloading_libraries","progress":0.90000004,"detail":"40/40"})"},
        {msg("downloading_libraries", 12, 40),
         R"({"status":"downloading_libraries","progress":0.69000006,"detail":"12/40"})"},
        {msg("post_processing", 5, 0), R"({"status":"post_processing","progress":0.6,"detail":null})"},
        {msg("post_processing", 0, 7), R"({"status":"post_processing","progress":0.6,"detail":null})"},
        {msg("checking_natives", 0, 3), R"({"status":"checking_natives","progress":0.9,"detail":null})"},
        {msg("extracting_natives", 3, 3), R"({"status":"extracting_natives","progress":1.0,"detail":"3/3"})"},
        {msg("extracting_natives", 6, 3), R"({"status":"extracting_natives","progress":1.1,"detail":"6/3"})"},
        {msg("something_else", 1, 4), R"({"status":"something_else","progress":0.25,"detail":null})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(write_json_compact(launch_progress_json(stage_progress_event(c.stage))), c.json) << c.stage.stage;
}

TEST(ProgressThrottle, PassesStageChangesCompletionsAndOneMessagePer50Ms) {
    test::FakeClock clock;
    ProgressThrottle throttle(clock);
    struct Step {
        std::chrono::milliseconds advance;
        StageProgress stage;
        bool admitted;
    };
    // A message passes when it is the first, changes stage, reaches or passes a non-zero total, or
    // comes at least 50 ms after the last admitted one. The 10 ms and 39 ms steps add up to 49 ms,
    // so the fourth message, 1 ms later, is the one that passes.
    const Step steps[] = {
        {0ms, msg("downloading_libraries", 1, 10), true},    // first message
        {10ms, msg("downloading_libraries", 2, 10), false},  // 10 ms after
        {39ms, msg("downloading_libraries", 3, 10), false},  // 49 ms after
        {1ms, msg("downloading_libraries", 4, 10), true},    // 50 ms after
        {1ms, msg("downloading_libraries", 10, 10), true},   // completes the stage
        {1ms, msg("downloading_libraries", 11, 10), true},   // beyond the total
        {1ms, msg("post_processing", 0, 3), true},           // new stage
        {1ms, msg("post_processing", 1, 3), false},
        {1ms, msg("post_processing", 1, 0), false},  // no total never completes
        {100ms, msg("post_processing", 2, 3), true},
    };
    for (const auto& step : steps) {
        clock.advance(step.advance);
        EXPECT_EQ(throttle.admit(step.stage), step.admitted) << step.stage.stage << " " << step.stage.current;
    }
}

TEST(LaunchProgressTask, RelaysUntilTheLastSenderIsGoneAndSkipsLostMessages) {
    test::FakeClock clock;
    test_support::RecordingSink sink;
    // The channel holds 16 messages, and subscribing before the sends lets the receiver see them.
    // Moving the sender into an inner scope drops the last sender, which lets the relay return
    // once it has drained the channel.
    auto [sender, unread] = runtime::broadcast_channel<StageProgress>(16);
    auto receiver = sender.subscribe();
    // 20 messages before the relay reads: the first 4 are overwritten.
    for (std::uint64_t i = 1; i <= 20; ++i) sender.send(msg("extracting_natives", i, 20));
    // The first message kept, 5/20, maps to 0.9 + 0.1 × 0.25 = 0.925, which is written as
    // 0.92499995.
    std::thread relay(
        [&, receiver = std::move(receiver)]() mutable { launch_progress_task(std::move(receiver), sink, clock); });
    { auto gone = std::move(sender); }
    relay.join();
    // The clock never moves: the first message kept (5/20) passes as the first, then only
    // the completing one.
    EXPECT_EQ(sink.payloads("launch-progress"),
              (std::vector<std::string>{R"({"status":"extracting_natives","progress":0.92499995,"detail":"5/20"})",
                                        R"({"status":"extracting_natives","progress":1.0,"detail":"20/20"})"}));
}

}  // namespace
}  // namespace kelo::launch
