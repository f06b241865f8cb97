// A headless back end for command tests: a temporary data folder, the state, a handle whose
// events, opener and tasks are recorded, and a blocking call helper.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/json.h"
#include "core/core_commands.h"
#include "core/dispatcher.h"
#include "support/recording_opener.h"
#include "support/temp_dir.h"
#include "support/waitable_log.h"

namespace kelo::core::test {

class RecordingEvents final : public EventSink {
public:
    using Event = std::pair<std::string, Json>;

    void emit(std::string_view event, const Json& payload) override { log_.push({std::string(event), payload}); }
    std::vector<Event> events() const { return log_.entries(); }

    // Waits until an event satisfies `match`; false after a generous limit (a hung test).
    bool wait_for(const std::function<bool(const Event&)>& match,
                  std::chrono::seconds limit = std::chrono::seconds(120)) const {
        return log_.wait_for(match, limit);
    }
    bool wait_for(std::string_view name, const Json& payload) const {
        return wait_for([&](const Event& e) { return e.first == name && e.second == payload; });
    }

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
    StartupClock startup{std::chrono::steady_clock::now()};
    AppState state{data, LauncherState{}};
    AppHandle app{data, net::Endpoints(), events, nullptr, opener, nullptr, startup,
                  [] { return std::optional<std::uint64_t>(kEightGiB); }};
    CommandTable table;
    ThreadSpawner threads;  // last: its tasks end before what they use goes

    Backend() {
        app.spawn = threads.spawn();
        add_status_commands(table);
        add_settings_commands(table);
    }

    // Dispatches and waits for the answer; an unknown name answers as the front ends do.
    CommandReply call(std::string name, std::string body = "{}", bool raw = false) {
        auto answer = std::make_shared<std::promise<CommandReply>>();
        auto future = answer->get_future();
        Invocation invocation{name, CallBody{std::move(body), raw},
                              [answer](CommandReply reply) { answer->set_value(std::move(reply)); }};
        if (!dispatch_command(table, state, app, std::move(invocation))) return {false, command_not_found_text(name)};
        return future.get();
    }
};

}  // namespace kelo::core::test
