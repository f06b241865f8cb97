// The "launch-progress" events of a launch: their payload, and the relay that turns the
// install steps' stage messages into throttled overall progress.
#pragma once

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

// Relays the channel's messages until every sender is gone; lost messages are skipped.
void launch_progress_task(runtime::BroadcastReceiver<install::StageProgress> receiver, core::EventSink& events,
                          const runtime::Clock& clock);

}  // namespace kelo::launch
