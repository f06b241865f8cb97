/*
 * Keeps a session's last output lines and the number of relays still reading, both under one
 * mutex. Relays bracket their reading with relay_started and relay_finished, and a reader waits
 * with wait_for_relays before taking joined.
 */
#include "launch/output_buffer.h"

namespace kelo::launch {

void OutputBuffer::append(std::string line) {
    std::lock_guard lock(mutex_);
    // The oldest line goes first, so at most kKeptOutputLines are kept.
    if (lines_.size() == kKeptOutputLines) lines_.pop_front();
    lines_.push_back(std::move(line));
}

std::string OutputBuffer::joined() const {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const auto& line : lines_) {
        // A newline goes before each line but the first; an empty buffer joins to "".
        if (&line != &lines_.front()) text += '\n';
        text += line;
    }
    return text;
}

std::size_t OutputBuffer::size() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

void OutputBuffer::relay_started() {
    std::lock_guard lock(mutex_);
    ++open_relays_;
}

void OutputBuffer::relay_finished() {
    {
        std::lock_guard lock(mutex_);
        --open_relays_;
    }
    relays_done_.notify_all();
}

bool OutputBuffer::wait_for_relays(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return relays_done_.wait_for(lock, limit, [this] { return open_relays_ == 0; });
}

}  // namespace kelo::launch
