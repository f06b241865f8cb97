// Stores the downloads whose bodies are in (the hash check, the rename into place) on a thread
// of its own, in the order they are handed over, so that the engine's thread goes on with the
// other transfers meanwhile.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/result.h"
#include "net/download_transfer.h"

namespace kelo::net {

class DownloadStoreThread {
public:
    struct Stored {
        std::uint64_t ticket = 0;
        bool discarded = false;  // the phase was cancelled before the store began
        Result<DownloadTransfer::Outcome> outcome;
    };

    // `stored` is called on the store thread after each store, to wake whoever takes them.
    explicit DownloadStoreThread(std::function<void()> stored);
    ~DownloadStoreThread() { stop(); }
    DownloadStoreThread(const DownloadStoreThread&) = delete;
    DownloadStoreThread& operator=(const DownloadStoreThread&) = delete;

    // `transfer` must stay alive and untouched until its ticket comes back from `take`; with
    // `cancelled` set by then, it is discarded instead of stored.
    void hand(std::uint64_t ticket, DownloadTransfer& transfer, const std::atomic<bool>& cancelled);

    // The stores done since the last call.
    std::vector<Stored> take();

    // Waits for the store under way and ends the thread; what was handed over and not yet
    // begun is left to its owner (a transfer's writer removes its temporary file when it goes).
    void stop();

private:
    struct Handed {
        std::uint64_t ticket;
        DownloadTransfer* transfer;
        const std::atomic<bool>* cancelled;
    };

    void run();

    std::function<void()> stored_;
    std::mutex mutex_;
    std::condition_variable handed_;
    std::deque<Handed> queue_;
    std::vector<Stored> done_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kelo::net
