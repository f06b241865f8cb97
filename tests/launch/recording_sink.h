// An event sink that keeps every event as (name, compact payload) and lets a test wait for one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/json_writer.h"
#include "core/event_sink.h"
#include "support/waitable_log.h"

namespace kelo::launch::test_support {

struct RecordedEvent {
    std::string name;
    std::string payload;  // compact JSON
    bool operator==(const RecordedEvent&) const = default;
};

class RecordingSink final : public core::EventSink {
public:
    // Called for each event on the emitting thread, before it is recorded.
    std::function<void(const RecordedEvent&)> on_event;

    void emit(std::string_view event, const Json& payload) override {
        RecordedEvent recorded{std::string(event), write_json_compact(payload)};
        if (on_event) on_event(recorded);
        log_.push(std::move(recorded));
    }

    std::vector<RecordedEvent> events() const { return log_.entries(); }

    std::vector<std::string> payloads(std::string_view name) const {
        std::vector<std::string> out;
        for (const auto& event : events())
            if (event.name == name) out.push_back(event.payload);
        return out;
    }

    // Waits until an event satisfies `match`; false after a generous limit (a hung test).
    bool wait_for(const std::function<bool(const RecordedEvent&)>& match,
                  std::chrono::seconds limit = std::chrono::seconds(120)) const {
        return log_.wait_for(match, limit);
    }

    bool wait_for_event(std::string_view name, std::string_view payload) const {
        return wait_for([&](const RecordedEvent& e) { return e.name == name && e.payload == payload; });
    }

private:
    kelo::test::WaitableLog<RecordedEvent> log_;
};

}  // namespace kelo::launch::test_support
