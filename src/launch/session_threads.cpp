/*
 * Runs each session body on its own thread and keeps the thread in a list beside a shared flag
 * that the thread sets once its body has returned or thrown. Each start first joins and drops the
 * threads already finished, so the list holds only live or unjoined threads, and the destructor
 * joins the rest.
 */
#include "launch/session_threads.h"

#include <exception>
#include <iostream>

namespace kelo::launch {

SessionThreads::~SessionThreads() {
    std::list<Entry> threads;
    {
        std::lock_guard lock(mutex_);
        // Swapping out the list under the lock lets the joins, which can wait as long as a game
        // runs, happen without holding the mutex.
        threads.swap(threads_);
    }
    for (auto& entry : threads) entry.thread.join();
}

// Called with mutex_ held; a thread whose flag is set has left its body, so its join returns at
// once.
void SessionThreads::join_finished() {
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->finished->load()) {
            it->thread.join();
            it = threads_.erase(it);
        } else {
            ++it;
        }
    }
}

void SessionThreads::start(std::function<void()> body) {
    std::lock_guard lock(mutex_);
    join_finished();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([body = std::move(body), finished]() {
        try {
            body();
        } catch (const std::exception& failure) {
            std::cerr << "[LAUNCH] session thread failed: " << failure.what() << "\n";
        }
        finished->store(true);
    });
    threads_.push_back({std::move(thread), std::move(finished)});
}

}  // namespace kelo::launch
