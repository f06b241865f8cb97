/*
 * Runs a worker thread that hashes and writes batches that callers fill through push. All shared
 * state sits under mutex_. to_thread_ wakes the worker when a batch is ready or draining starts,
 * and to_caller_ wakes callers when room frees up, a write fails or the file is done. Calls go
 * begin, then push as often as needed, then finish, for one file after another.
 */
#include "instances/modpacks/background_write.h"

#include <system_error>

namespace kelo::instances::modpacks {

// ending_ is set under the lock so run's wait predicate cannot miss it. run returns at its next
// wake even with bytes still in filling_.
BackgroundWrite::~BackgroundWrite() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    to_thread_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool BackgroundWrite::begin(Sha1Hasher& hasher, TemporarySibling& file) {
    // The thread is started once and reused for later files. If it cannot start, no target is
    // recorded.
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    {
        std::lock_guard lock(mutex_);
        target_hasher_ = &hasher;
        target_file_ = &file;
        filling_.clear();
        draining_ = false;
        error_.clear();
    }
    return true;
}

Result<void> BackgroundWrite::push(std::string_view piece) {
    std::unique_lock lock(mutex_);
    to_caller_.wait(
        lock, [&] { return !error_.empty() || filling_.empty() || filling_.size() + piece.size() <= kMostPending; });
    if (!error_.empty()) return fail(error_);
    const bool was_short = filling_.size() < kBatch;
    filling_.append(piece);
    // The thread is woken only when this piece carries the buffer across kBatch while the thread
    // is idle. A busy thread rechecks the predicate by itself after its write.
    const bool wake = was_short && filling_.size() >= kBatch && !working_;
    lock.unlock();
    if (wake) to_thread_.notify_one();
    return success();
}

Result<void> BackgroundWrite::finish() {
    std::unique_lock lock(mutex_);
    draining_ = true;
    to_thread_.notify_one();
    // Clearing the targets afterwards makes run's predicate false until the next begin, so the
    // thread never touches a finished file.
    to_caller_.wait(lock, [&] { return !error_.empty() || (filling_.empty() && !working_); });
    target_hasher_ = nullptr;
    target_file_ = nullptr;
    filling_.clear();
    if (!error_.empty()) return fail(error_);
    return success();
}

void BackgroundWrite::run() {
    std::string batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        to_thread_.wait(lock, [&] {
            return ending_ || (error_.empty() && target_file_ &&
                               (filling_.size() >= kBatch || (draining_ && !filling_.empty())));
        });
        if (ending_) return;
        // The swap hands over the whole buffer and leaves filling_ empty for the caller, so
        // hashing and writing happen outside the lock.
        batch.swap(filling_);
        Sha1Hasher& hasher = *target_hasher_;
        TemporarySibling& file = *target_file_;
        working_ = true;
        lock.unlock();
        to_caller_.notify_one();  // room again
        hasher.update(batch);
        auto written = file.write(batch);
        batch.clear();
        lock.lock();
        working_ = false;
        if (!written) error_ = written.error();
        // After an error the predicate stops the thread from taking more. The caller is woken
        // either to see the error or because draining has emptied everything.
        if (!written || (draining_ && filling_.empty())) to_caller_.notify_one();
    }
}

}  // namespace kelo::instances::modpacks
