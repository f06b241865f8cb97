/*
 * Turns the install steps' stage messages into "launch-progress" events for the page. A relay
 * thread runs launch_progress_task on a broadcast receiver: flush marks go to RelayFlush, the rest
 * pass through ProgressThrottle, are mapped onto the whole launch by progress_band and
 * stage_progress_event, and are emitted as JSON. RelayFlush is the only state shared between
 * threads. The launching thread calls wait_for_relay, and the relay calls pass and end, all under
 * one mutex. That lets the launch wait until everything sent before its own status has been
 * emitted.
 */
#include "launch/launch_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/json.h"
#include "base/json_writer.h"
#include "core/event_sink.h"

namespace kelo::launch {
namespace {

using namespace std::chrono_literals;

// Bytes to mebibytes, shown with the "MB" label.
constexpr float kMebibyte = 1.0f / 1048576.0f;

std::string one_decimal(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    return text;
}

// For example, downloading_assets at 5242880 of 10485760 bytes gives "5.0/10.0 MB", and
// extracting_natives at 3 of 40 gives "3/40"; the checking stages get no detail.
std::optional<std::string> stage_detail(const install::StageProgress& stage) {
    if (stage.stage == "downloading_assets")
        return one_decimal(static_cast<float>(stage.current) * kMebibyte) + "/" +
               one_decimal(static_cast<float>(stage.total) * kMebibyte) + " MB";
    if (stage.stage == "downloading_libraries" || stage.stage == "extracting_natives")
        return std::to_string(stage.current) + "/" + std::to_string(stage.total);
    return std::nullopt;
}

}  // namespace

Json launch_progress_json(const LaunchProgress& progress) {
    Json out = Json::object();
    out["status"] = progress.status;
    // JSON has no NaN or infinity, so such a value is written as null.
    out["progress"] = std::isfinite(progress.progress) ? Json(f32_as_written(progress.progress)) : Json(nullptr);
    out["detail"] = progress.detail ? Json(*progress.detail) : Json(nullptr);
    return out;
}

void emit_launch_progress(core::EventSink& events, const LaunchProgress& progress) {
    events.emit(kLaunchProgressEvent, launch_progress_json(progress));
}

ProgressBand progress_band(std::string_view stage) {
    if (stage == "checking_assets" || stage == "downloading_assets") return {0.3f, 0.3f};
    if (stage == "checking_libraries" || stage == "downloading_libraries" || stage == "post_processing")
        return {0.6f, 0.3f};
    if (stage == "checking_natives" || stage == "extracting_natives") return {0.9f, 0.1f};
    return {0.0f, 1.0f};
}

LaunchProgress stage_progress_event(const install::StageProgress& stage) {
    // A total of 0 gives 0 instead of a division by zero. For example, downloading_libraries at 15
    // of 30 gives 0.6 + 0.3 * 0.5 = 0.75, and an unknown stage gets offset 0 and scale 1, so its
    // fraction is the overall progress.
    const float fraction =
        stage.total == 0 ? 0.0f : static_cast<float>(stage.current) / static_cast<float>(stage.total);
    const ProgressBand band = progress_band(stage.stage);
    // Kept in floats on purpose: the bands' sums are the interface's values (0.90000004).
    const float scaled = band.scale * fraction;
    const float progress = band.offset + scaled;
    return {stage.stage, progress, stage_detail(stage)};
}

ProgressThrottle::ProgressThrottle(const runtime::Clock& clock) : clock_(clock) {
    const runtime::Instant now = clock_.now();
    // Backdating by 200 ms makes the first message pass the 50 ms test even when its stage equals
    // the empty last_stage_; near the clock's epoch the subtraction would go before it, so now is
    // used.
    last_emitted_at_ = now.time_since_epoch() >= 200ms ? now - 200ms : now;
}

bool ProgressThrottle::admit(const install::StageProgress& stage) {
    // A stage change or a completed count always passes, so each stage's final value is never
    // throttled away.
    const bool forced = stage.stage != last_stage_ || (stage.total > 0 && stage.current >= stage.total);
    const runtime::Instant now = clock_.now();
    // A clock that stands still or goes back gives 0 rather than a negative span.
    const auto elapsed =
        now > last_emitted_at_ ? std::chrono::duration_cast<std::chrono::milliseconds>(now - last_emitted_at_) : 0ms;
    // For example, a message of the same stage 30 ms after the last one emitted is dropped, and
    // one at 50 ms passes.
    if (!forced && elapsed < 50ms) return false;
    last_emitted_at_ = now;
    last_stage_ = stage.stage;
    return true;
}

namespace {
constexpr std::string_view kFlushMark = "relay-flush-mark";
}

void RelayFlush::wait_for_relay(const runtime::BroadcastSender<install::StageProgress>& sender,
                                std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // Each call takes the next mark number under the lock; the mark rides in the message's current
    // field.
    const std::uint64_t mark = ++sent_;
    lock.unlock();
    // When the send is refused there is no relay to wait for.
    if (!sender.send({std::string(kFlushMark), {}, 0, mark})) return;
    lock.lock();
    // A later mark also satisfies this, since marks are numbered in order and a lagged receiver
    // may skip earlier ones.
    passed_.wait_for(lock, limit, [&] { return ended_ || passed_count_ >= mark; });
}

bool RelayFlush::pass(const install::StageProgress& message) {
    if (message.stage != kFlushMark) return false;
    {
        std::lock_guard lock(mutex_);
        // max keeps the count from going down.
        passed_count_ = std::max(passed_count_, message.current);
    }
    passed_.notify_all();
    return true;
}

void RelayFlush::end() {
    {
        std::lock_guard lock(mutex_);
        // Wakes waiters at once instead of leaving them to run out their limit.
        ended_ = true;
    }
    passed_.notify_all();
}

void launch_progress_task(runtime::BroadcastReceiver<install::StageProgress> receiver, core::EventSink& events,
                          const runtime::Clock& clock, RelayFlush* flush) {
    ProgressThrottle throttle(clock);
    for (;;) {
        auto received = receiver.recv();
        if (received.status == runtime::RecvStatus::closed) break;
        // Statuses other than message and closed carry no message and are skipped.
        if (received.status != runtime::RecvStatus::message) continue;
        // Marks are taken before the throttle, so they never change its last stage or time.
        if (flush && flush->pass(*received.message)) continue;
        if (!throttle.admit(*received.message)) continue;
        emit_launch_progress(events, stage_progress_event(*received.message));
    }
    // Ended after the loop, so a launch still waiting on a mark wakes when the channel closes.
    if (flush) flush->end();
}

}  // namespace kelo::launch
