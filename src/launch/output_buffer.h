// The game output a session keeps for its crash diagnosis: the last 2000 lines of both
// streams in arrival order, and a count of the relays still reading.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace kelo::launch {

inline constexpr std::size_t kKeptOutputLines = 2000;

class OutputBuffer {
public:
    void append(std::string line);
    // The kept lines joined with "\n".
    std::string joined() const;
    std::size_t size() const;

    void relay_started();
    void relay_finished();
    // True when every started relay has finished within `limit`.
    bool wait_for_relays(std::chrono::milliseconds limit) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable relays_done_;
    std::deque<std::string> lines_;
    std::size_t open_relays_ = 0;
};

}  // namespace kelo::launch
