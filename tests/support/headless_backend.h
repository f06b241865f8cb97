// A headless back end for command tests: the App over a temporary data folder with the core
// rows only (tests add their subsystem's), its events, opener and tasks recorded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "app/app.h"
#include "base/json.h"
#include "core/core_commands.h"
#include "core/dispatcher.h"
#include "support/fake_credential_store.h"
#include "support/recording_opener.h"
#include "support/temp_dir.h"
#include "support/waitable_log.h"

namespace kelo::core::headless {

class RecordingEvents final : public EventSink {
public:
    using Event = std::pair<std::string, Json>;

    void emit(std::string_view event, const Json& payload) override {
        if (before_record) before_record(event, payload);
        log_.push({std::string(event), payload});
    }
    std::vector<Event> events() const { return log_.entries(); }

    // Waits until an event satisfies `match`; false after a generous limit (a hung test).
    bool wait_for(const std::function<bool(const Event&)>& match,
                  std::chrono::seconds limit = std::chrono::seconds(120)) const {
        return log_.wait_for(match, limit);
    }
    bool wait_for(std::string_view name, const Json& payload) const {
        return wait_for([&](const Event& e) { return e.first == name && e.second == payload; });
    }

    // Runs on the emitting thread before an event is recorded (set before anything emits): a
    // test slows one thread's events down with it.
    std::function<void(std::string_view, const Json&)> before_record;

private:
    kelo::test::WaitableLog<Event> log_;
};

// Each task on a thread of its own, all joined when the spawner goes.
class ThreadSpawner {
public:
    Spawn spawn() {
        return [this](std::function<void()> task) {
            std::lock_guard lock(mutex_);
            threads_.emplace_back(std::move(task));
        };
    }

    // Waits for the tasks spawned so far.
    void join() {
        std::vector<std::jthread> started;
        {
            std::lock_guard lock(mutex_);
            started.swap(threads_);
        }
        started.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::jthread> threads_;
};

inline constexpr std::uint64_t kEightGiB = std::uint64_t{8} << 30;

struct Backend {
    kelo::test::TempDir dir;
    std::filesystem::path data = dir / ".kelo";
    RecordingEvents events;
    kelo::test::RecordingOpener opener;
    app::App back_end{
        app::AppInputs{.data_dir = data,
                       .endpoints = net::Endpoints(),
                       .settings = LauncherState{},
                       .events = events,
                       .opener = opener,
                       .total_memory = [] { return std::optional<std::uint64_t>(kEightGiB); },
                       .start = std::chrono::steady_clock::now(),
                       .credentials = std::make_unique<kelo::test::FakeCredentialStore>(),
                       .spawn = [this](std::function<void()> task) { threads.spawn()(std::move(task)); },
                       .build_table =
                           [](const std::filesystem::path&, const net::Endpoints&, app::AppServices&) {
                               CommandTable table;
                               add_status_commands(table);
                               add_settings_commands(table);
                               return table;
                           }}};
    AppState& state = back_end.state();
    AppHandle& app = back_end.handle();
    CommandTable& table = back_end.table();
    ThreadSpawner threads;  // last: its tasks end before what they use goes

    // Dispatches and waits for the answer; an unknown name answers as the front ends do. A raw
    // body is the call's payload, with no other arguments.
    CommandReply call(std::string name, std::string body = "{}", bool raw = false) {
        if (raw) return back_end.call_with_body(std::move(name), CallBody{"", true, Bytes(body.begin(), body.end())});
        return back_end.call_with_body(std::move(name), CallBody{std::move(body)});
    }
};

}  // namespace kelo::core::headless
