#include "net/download_store_thread.h"

#include <utility>

namespace kelo::net {

DownloadStoreThread::DownloadStoreThread(std::function<void()> stored)
    : stored_(std::move(stored)), thread_([this] { run(); }) {}

DownloadStoreThread::~DownloadStoreThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    handed_.notify_one();
    thread_.join();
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
            if (stopping_) return;
            next = queue_.front();
            queue_.pop_front();
        }
        Result<DownloadTransfer::Outcome> outcome = fail("Download cancelled");
        if (next.cancelled->load()) next.transfer->discard();
        else outcome = next.transfer->store();
        {
            std::lock_guard lock(mutex_);
            done_.push_back(Stored{next.ticket, std::move(outcome)});
        }
        stored_();
    }
}

}  // namespace kelo::net
