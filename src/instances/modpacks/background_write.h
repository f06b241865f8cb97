// The hashing and writing of a download's bytes on a thread of its own, so that they overlap
// the transfer of the next ones: the caller's thread only copies each piece in, and hands the
// thread a batch of at least `kBatch` bytes at a time. At most `kMostPending` bytes wait; a
// piece beyond them waits for room.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/digest.h"
#include "base/result.h"
#include "base/temporary_sibling.h"

namespace kelo::instances::modpacks {

class BackgroundWrite {
public:
    static constexpr std::size_t kBatch = 128 * 1024;
    static constexpr std::size_t kMostPending = 1 << 20;

    // `hasher` and `file` are the thread's until `finish` or the destructor returns.
    BackgroundWrite(Sha1Hasher& hasher, TemporarySibling& file);
    // Stops the thread; what still waits is dropped.
    ~BackgroundWrite();
    BackgroundWrite(const BackgroundWrite&) = delete;
    BackgroundWrite& operator=(const BackgroundWrite&) = delete;

    // Fails with the write's text once a write has failed.
    Result<void> push(std::string_view piece);
    // Waits until every piece is hashed and written, then stops the thread.
    Result<void> finish();

private:
    void run();
    void stop();

    Sha1Hasher& hasher_;
    TemporarySibling& file_;
    std::mutex mutex_;
    std::condition_variable to_thread_;
    std::condition_variable to_caller_;
    std::string filling_;  // the caller's pieces not yet taken
    bool draining_ = false;  // take what there is, however little
    bool working_ = false;   // the thread holds a batch
    bool ending_ = false;
    std::string error_;
    std::thread thread_;
};

}  // namespace kelo::instances::modpacks
