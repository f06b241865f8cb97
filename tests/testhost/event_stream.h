// Every event of the back end as server-sent events, to every connected reader.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/event_sink.h"

namespace kelo::testhost {

// "event: {name}\ndata: {compact JSON}\n\n"
std::string server_sent_event(std::string_view event, const Json& payload);

class EventStream final : public core::EventSink {
public:
    // The events emitted after it was made, in order.
    class Reader {
    public:
        // The next event's text; none after `wait` without one, or once the stream closed.
        std::optional<std::string> next(std::chrono::milliseconds wait);
        bool closed();

    private:
        friend class EventStream;
        std::mutex mutex_;
        std::condition_variable arrived_;
        std::deque<std::string> pending_;
        bool closed_ = false;
    };

    ~EventStream() override;

    void emit(std::string_view event, const Json& payload) override;
    std::shared_ptr<Reader> subscribe();
    void unsubscribe(const std::shared_ptr<Reader>& reader);
    // Ends every reader.
    void close();

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<Reader>> readers_;
};

}  // namespace kelo::testhost
