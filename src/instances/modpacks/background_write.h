// The hashing and writing of downloaded bytes on a thread of its own, so that they overlap the
// transfer of the next ones: the caller's thread only copies each piece in, and hands the
// thread a batch of at least `kBatch` bytes at a time. At most `kMostPending` bytes wait; a
// piece beyond them waits for room. One writer serves the files of an installation one after
// another, keeping its thread and buffers.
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

    BackgroundWrite() = default;
    // Stops the thread; what still waits is dropped.
    ~BackgroundWrite();
    BackgroundWrite(const BackgroundWrite&) = delete;
    BackgroundWrite& operator=(const BackgroundWrite&) = delete;

    // The next file: `hasher` and `file` are the thread's until `finish` returns. False, and
    // nothing taken, when no thread can be started.
    bool begin(Sha1Hasher& hasher, TemporarySibling& file);
    // Fails with the write's text once a write of this file has failed.
    Result<void> push(std::string_view piece);
    // Waits until every piece of the file is hashed and written.
    Result<void> finish();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable to_thread_;
    std::condition_variable to_caller_;
    Sha1Hasher* target_hasher_ = nullptr;  // the thread's, under the mutex
    TemporarySibling* target_file_ = nullptr;
    std::string filling_;    // the caller's pieces not yet taken
    bool draining_ = false;  // take what there is, however little
    bool working_ = false;   // the thread holds a batch
    bool ending_ = false;
    std::string error_;
    std::thread thread_;
};

}  // namespace kelo::instances::modpacks
