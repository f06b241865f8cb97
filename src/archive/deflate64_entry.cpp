/*
 * Reads one Deflate64 zip entry. On the first read it finds the data offset and gives a decoder a
 * source bounded to the entry's compressed range. Each later read passes the decoder's output
 * through size and CRC-32 checks, and only the final 0 confirms both.
 */
#include "archive/deflate64_entry.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace kelo::archive {

// crc32(0, nullptr, 0) gives zlib's initial CRC value.
Deflate64Entry::Deflate64Entry(RandomAccessBytes bytes, ZipDirectoryEntry entry)
    : bytes_(std::move(bytes)), entry_(std::move(entry)), crc_(crc32(0, nullptr, 0)) {}

Result<void> Deflate64Entry::start() {
    // Bit 0 of the general-purpose flags marks an encrypted entry.
    if (entry_.flags & 0x0001) return fail("encrypted entries are not supported");
    auto offset = zip_entry_data_offset(bytes_, entry_);
    if (!offset) return fail(offset.error());
    next_input_ = *offset;
    input_end_ = *offset + entry_.compressed_size;
    // The source captures `this`, so the entry must stay at its address once reading has started.
    // It reads at most up to input_end_, and returns 0 there, which the decoder takes as the end
    // of its input.
    decoder_ = std::make_unique<Deflate64Decoder>([this](char* buffer, std::size_t size) -> Result<std::size_t> {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(size, input_end_ - next_input_));
        if (count == 0) return std::size_t{0};
        auto chunk = bytes_.read(next_input_, count);
        if (!chunk) return fail(chunk.error());
        std::memcpy(buffer, chunk->data(), chunk->size());
        next_input_ += chunk->size();
        // A short read shrinks the range, so the next call returns 0 and the decoder reports
        // truncation if it still needs bits.
        if (chunk->size() < count) input_end_ = next_input_;  // the file ended early
        return chunk->size();
    });
    return success();
}

Result<std::size_t> Deflate64Entry::read_some(char* buffer, std::size_t size) {
    // If start fails, decoder_ stays null and the next call tries start again.
    if (!decoder_) KELO_TRY(start());
    // After a verified end, every later call returns 0. A zero-size request also returns 0 without
    // decoding.
    if (checked_ || size == 0) return std::size_t{0};
    auto got = decoder_->read_some(buffer, size);
    if (!got) return fail(got.error());
    produced_ += *got;
    // This is checked on every chunk, so oversized output fails as soon as it passes the recorded
    // size.
    if (produced_ > entry_.size) return fail("entry is longer than its recorded size");
    crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(*got));
    if (*got > 0) return got;
    if (produced_ != entry_.size) return fail("entry is shorter than its recorded size");
    if (crc_ != entry_.crc32) {
        checksum_failed_ = true;
        return fail("Invalid checksum");
    }
    checked_ = true;
    return std::size_t{0};
}

}  // namespace kelo::archive
