// The threads of running game sessions (relays, monitor, delayed minimise). They run on
// their own; the owner joins them when it goes, so none outlives what it reaches.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace kelo::launch {

class SessionThreads {
public:
    SessionThreads() = default;
    SessionThreads(const SessionThreads&) = delete;
    SessionThreads& operator=(const SessionThreads&) = delete;
    // Waits for every thread; a game still running keeps its monitor, and so this, waiting.
    ~SessionThreads();

    void start(std::function<void()> body);

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void join_finished();

    std::mutex mutex_;
    std::list<Entry> threads_;
};

}  // namespace kelo::launch
