// The "launch-progress" events of a launch: their payload, and the relay that turns the
// install steps' stage messages into throttled overall progress.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "install/progress_stage.h"
#include "runtime/broadcast.h"
#include "runtime/clock.h"

namespace kelo::core {
class EventSink;
}

namespace kelo::launch {

inline constexpr std::string_view kLaunchProgressEvent = "launch-progress";

struct LaunchProgress {
    std::string status;
    float progress = 0;
    std::optional<std::string> detail;

    bool operator==(const LaunchProgress&) const = default;
};

// {"status", "progress", "detail"}: the progress as the float's shortest text ("1.0",
// "0.90000004"), null when not finite; an absent detail as null.
Json launch_progress_json(const LaunchProgress& progress);

void emit_launch_progress(core::EventSink& events, const LaunchProgress& progress);

// The share of the whole launch that a stage covers.
struct ProgressBand {
    float offset = 0;
    float scale = 1;
};

ProgressBand progress_band(std::string_view stage);

// The event for one stage message: offset + scale * current / total in 32-bit floats, and
// the counts as detail for the download and extraction stages.
LaunchProgress stage_progress_event(const install::StageProgress& stage);

// Lets a message through when its stage changes, when it completes the stage, or when 50 ms
// have passed since the last message let through; the first message always passes.
class ProgressThrottle {
public:
    explicit ProgressThrottle(const runtime::Clock& clock);
    bool admit(const install::StageProgress& stage);

private:
    const runtime::Clock& clock_;
    runtime::Instant last_emitted_at_;
    std::string last_stage_;
};

// The launch's own statuses and the relayed stage messages reach the page by different threads;
// before each status the launch waits here until the relay has emitted what came before it.
class RelayFlush {
public:
    // Sends a mark down the channel and waits until the relay has passed it, or `limit` (a mark
    // the relay skipped as lagged), or the relay has ended.
    void wait_for_relay(const runtime::BroadcastSender<install::StageProgress>& sender,
                        std::chrono::milliseconds limit = std::chrono::seconds(2));
    // The relay's side: true for a mark (it is not emitted).
    bool pass(const install::StageProgress& message);
    void end();

private:
    std::mutex mutex_;
    std::condition_variable passed_;
    std::uint64_t sent_ = 0;
    std::uint64_t passed_count_ = 0;
    bool ended_ = false;
};

// Relays the channel's messages until every sender is gone; lost messages are skipped. With a
// flush, its marks are passed instead of emitted, and it is ended when the relay ends.
void launch_progress_task(runtime::BroadcastReceiver<install::StageProgress> receiver, core::EventSink& events,
                          const runtime::Clock& clock, RelayFlush* flush = nullptr);

}  // namespace kelo::launch
