// One Deflate64 zip entry read straight from the archive bytes: its data range found through
// the local header, decoded, and checked against the central directory's size and CRC-32.
#pragma once

#include <memory>

#include "archive/deflate64.h"
#include "archive/zip_directory.h"

namespace kelo::archive {

class Deflate64Entry {
public:
    Deflate64Entry(RandomAccessBytes bytes, ZipDirectoryEntry entry);

    // Returns 0 at the end of the entry, once its size and CRC-32 have matched.
    Result<std::size_t> read_some(char* buffer, std::size_t size);
    // After a failed read: whether the CRC-32 was what did not match.
    bool checksum_failed() const { return checksum_failed_; }

private:
    Result<void> start();

    RandomAccessBytes bytes_;
    ZipDirectoryEntry entry_;
    std::unique_ptr<Deflate64Decoder> decoder_;
    std::uint64_t next_input_ = 0;
    std::uint64_t input_end_ = 0;
    std::uint64_t produced_ = 0;
    unsigned long crc_ = 0;
    bool checked_ = false;
    bool checksum_failed_ = false;
};

}  // namespace kelo::archive
