/*
 * Runs the stores of handed transfers on one worker thread in FIFO order. `hand` queues a ticket
 * under the mutex, `run` pops it, then discards or stores the transfer, appends the outcome to
 * `done_` and calls `stored_`. `take` swaps the finished list out, and `stop` ends the loop.
 */
#include "net/download_store_thread.h"

#include <utility>

namespace kelo::net {

DownloadStoreThread::DownloadStoreThread(std::function<void()> stored)
    : stored_(std::move(stored)), thread_([this] { run(); }) {}

void DownloadStoreThread::stop() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that `run` cannot miss the wake-up between its check and its wait.
        stopping_ = true;
    }
    handed_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void DownloadStoreThread::hand(std::uint64_t ticket, DownloadTransfer& transfer, const std::atomic<bool>& cancelled) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Handed{ticket, &transfer, &cancelled});
    }
    handed_.notify_one();
}

std::vector<DownloadStoreThread::Stored> DownloadStoreThread::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(done_, {});
}

void DownloadStoreThread::run() {
    for (;;) {
        Handed next{};
        {
            std::unique_lock lock(mutex_);
            handed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Checked before the queue, so entries still queued are neither stored nor discarded
            // here.
            if (stopping_) return;
            next = queue_.front();
            queue_.pop_front();
        }
        // The flag is read once: a cancel that comes in after this point does not stop a store
        // already begun.
        Stored stored{next.ticket, next.cancelled->load(), DownloadTransfer::Outcome::stored};
        if (stored.discarded) next.transfer->discard();
        else stored.outcome = next.transfer->store();
        {
            std::lock_guard lock(mutex_);
            done_.push_back(std::move(stored));
        }
        // Called outside the lock, so the woken side can call `take` at once.
        stored_();
    }
}

}  // namespace kelo::net
