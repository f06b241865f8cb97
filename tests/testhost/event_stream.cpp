/*
 * Turns each emitted event into server-sent-event text once, then hands a copy to every subscribed
 * reader's queue and wakes it. The stream's lock guards the reader list and each reader's lock
 * guards its own queue; the stream's lock is always taken first. Readers are shared, so one that
 * is unsubscribed or closed keeps whatever is still queued.
 */
#include "testhost/event_stream.h"

#include <algorithm>

#include "base/json.h"
#include "base/json_writer.h"

namespace kelo::testhost {

std::string server_sent_event(std::string_view event, const Json& payload) {
    return "event: " + std::string(event) + "\ndata: " + write_json_compact(payload) + "\n\n";
}

std::optional<std::string> EventStream::Reader::next(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // Queued events are still returned after close; only an empty queue gives none, whether the
    // wait ran out or the stream closed.
    arrived_.wait_for(lock, wait, [this] { return closed_ || !pending_.empty(); });
    if (pending_.empty()) return std::nullopt;
    std::string text = std::move(pending_.front());
    pending_.pop_front();
    return text;
}

bool EventStream::Reader::closed() {
    std::lock_guard lock(mutex_);
    return closed_;
}

EventStream::~EventStream() { close(); }

void EventStream::emit(std::string_view event, const Json& payload) {
    const std::string text = server_sent_event(event, payload);
    std::lock_guard lock(mutex_);
    for (const auto& reader : readers_) {
        {
            std::lock_guard reader_lock(reader->mutex_);
            reader->pending_.push_back(text);
        }
        // Notifying after the reader's lock is released lets the woken thread take it at once.
        reader->arrived_.notify_all();
    }
}

std::shared_ptr<EventStream::Reader> EventStream::subscribe() {
    auto reader = std::make_shared<Reader>();
    std::lock_guard lock(mutex_);
    readers_.push_back(reader);
    return reader;
}

void EventStream::unsubscribe(const std::shared_ptr<Reader>& reader) {
    std::lock_guard lock(mutex_);
    std::erase(readers_, reader);
}

void EventStream::close() {
    std::lock_guard lock(mutex_);
    for (const auto& reader : readers_) {
        {
            std::lock_guard reader_lock(reader->mutex_);
            reader->closed_ = true;
        }
        reader->arrived_.notify_all();
    }
    // A reader subscribed after this is added anew, not closed, and gets later events until the
    // next close.
    readers_.clear();
}

}  // namespace kelo::testhost
