#include "instances/modpacks/background_write.h"

#include <utility>

namespace kelo::instances::modpacks {

BackgroundWrite::BackgroundWrite(Sha1Hasher& hasher, TemporarySibling& file)
    : hasher_(hasher), file_(file), thread_([this] { run(); }) {
    filling_.reserve(kMostPending);
}

BackgroundWrite::~BackgroundWrite() { stop(); }

void BackgroundWrite::stop() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    to_thread_.notify_all();
    if (thread_.joinable()) thread_.join();
}

Result<void> BackgroundWrite::push(std::string_view piece) {
    std::unique_lock lock(mutex_);
    to_caller_.wait(lock, [&] {
        return !error_.empty() || filling_.empty() || filling_.size() + piece.size() <= kMostPending;
    });
    if (!error_.empty()) return fail(error_);
    const bool was_short = filling_.size() < kBatch;
    filling_.append(piece);
    const bool wake = was_short && filling_.size() >= kBatch && !working_;
    lock.unlock();
    if (wake) to_thread_.notify_one();
    return success();
}

Result<void> BackgroundWrite::finish() {
    {
        std::unique_lock lock(mutex_);
        draining_ = true;
        to_thread_.notify_one();
        to_caller_.wait(lock, [&] { return !error_.empty() || (filling_.empty() && !working_); });
    }
    stop();
    if (!error_.empty()) return fail(error_);
    return success();
}

void BackgroundWrite::run() {
    std::string batch;
    batch.reserve(kMostPending);
    std::unique_lock lock(mutex_);
    for (;;) {
        to_thread_.wait(lock, [&] {
            return ending_ || filling_.size() >= kBatch || (draining_ && !filling_.empty());
        });
        if (ending_) return;
        batch.swap(filling_);
        working_ = true;
        lock.unlock();
        to_caller_.notify_one();  // room again
        hasher_.update(batch);
        auto written = file_.write(batch);
        batch.clear();
        lock.lock();
        working_ = false;
        if (!written) {
            error_ = written.error();
            lock.unlock();
            to_caller_.notify_one();
            return;
        }
        if (draining_ && filling_.empty()) to_caller_.notify_one();
    }
}

}  // namespace kelo::instances::modpacks
