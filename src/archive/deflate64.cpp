/*
 * Decodes a Deflate64 bit stream on demand. read_some drives a state machine over block headers,
 * stored blocks and Huffman-coded blocks, and it pulls bits least-significant first through
 * refill, take and decode. Those in turn pull 64 KiB chunks from the source. build_table turns
 * each set of Huffman code lengths into a flat array indexed by the next max_bits input bits.
 * Every output byte goes through put, which also keeps it in a 64 KiB ring window that
 * back-references copy from, and every failure goes through stop, which leaves the decoder failed
 * for good.
 */
#include "archive/deflate64.h"

#include <algorithm>

namespace kelo::archive {
namespace {

// Size of the input buffer that is handed to the source on each refill.
constexpr std::size_t kInputChunk = 64 * 1024;
// The window is a power of two, so positions wrap with a mask. The uint32 window_pos_ wraps at
// 2^32, which is a multiple of 2^16, so the mask still gives the right slot after it wraps.
constexpr std::uint32_t kWindowSize = 1u << 16;
constexpr std::uint32_t kWindowMask = kWindowSize - 1;

// Symbols 257..285; Deflate64's 285 takes 16 extra bits on a base of 3.
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// All 32 distance codes; 30 and 31 reach back up to 65536 bytes.
constexpr std::uint32_t kDistanceBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                             49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                             2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::uint8_t kDistanceExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                             7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which a dynamic block sends the 3-bit lengths of the code-length alphabet.
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Mirrors the low `length` bits, for example reverse_bits(0b011, 3) == 0b110. Deflate sends
// Huffman codes most-significant bit first inside a stream that is read least-significant first.
unsigned reverse_bits(unsigned code, unsigned length) {
    unsigned out = 0;
    for (unsigned i = 0; i < length; ++i) {
        out = (out << 1) | (code & 1);
        code >>= 1;
    }
    return out;
}

}  // namespace

Deflate64Decoder::Deflate64Decoder(ByteSource source)
    : source_(std::move(source)), input_(kInputChunk), window_(kWindowSize) {}

// Records the reason and always yields false, so that callers can write `return stop(...)`.
bool Deflate64Decoder::stop(std::string why) {
    failure_ = std::move(why);
    state_ = State::failed;
    return false;
}

// Loads whole bytes until at least `bits` bits are buffered. Requests are at most 16 bits and
// bit_count_ starts below the request, so the 64-bit buffer never holds more than 23 bits.
bool Deflate64Decoder::refill(unsigned bits) {
    while (bit_count_ < bits) {
        // input_ended_ is set only by a 0 from the source. After that the source is not called
        // again.
        if (input_pos_ == input_end_ && !input_ended_) {
            auto got = source_(input_.data(), input_.size());
            if (!got) return stop(got.error());
            input_pos_ = 0;
            input_end_ = *got;
            input_ended_ = *got == 0;
        }
        std::uint64_t byte = 0;
        if (input_pos_ < input_end_) {
            byte = static_cast<std::uint8_t>(input_[input_pos_++]);
        } else {
            // Example: 3 real bits remain and max_bits is 9. This adds 8 phantom bits, so
            // bit_count_ is 11 and phantom_bits_ is 8. Consuming 3 bits leaves 8, which is fine.
            // Consuming 4 bits leaves 7, which is below 8 and is reported as truncated.
            phantom_bits_ += 8;  // lets a final code be peeked at; consuming it is an error
        }
        bits_ |= byte << bit_count_;
        bit_count_ += 8;
    }
    return true;
}

// A zero-width read is answered without touching the input. The extra-bit tables hold many zeros.
bool Deflate64Decoder::take(unsigned bits, std::uint32_t& value) {
    if (bits == 0) {
        value = 0;
        return true;
    }
    if (!refill(bits)) return false;
    value = static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << bits) - 1));
    bits_ >>= bits;
    bit_count_ -= bits;
    // Once bit_count_ has fallen below phantom_bits_, real input has run out and part of the value
    // came from the padding.
    if (bit_count_ < phantom_bits_) return stop("Deflate64 stream is truncated");
    return true;
}

// Peeks max_bits bits and looks them up directly. The entry's low 4 bits give the true code
// length, and only that many bits are consumed. Unused slots are 0, so a code from an incomplete
// table is refused here.
bool Deflate64Decoder::decode(const Table& table, unsigned& symbol) {
    if (!refill(table.max_bits)) return false;
    const std::uint16_t entry = table.entries[bits_ & ((1u << table.max_bits) - 1)];
    const unsigned length = entry & 15;
    if (length == 0) return stop("Deflate64 stream has an invalid code");
    bits_ >>= length;
    bit_count_ -= length;
    if (bit_count_ < phantom_bits_) return stop("Deflate64 stream is truncated");
    symbol = entry >> 4;
    return true;
}

// Builds canonical Huffman codes from the lengths. Zero lengths take no code. Each code is stored
// bit-reversed at every slot whose low `length` bits match it.
bool Deflate64Decoder::build_table(Table& table, const std::uint8_t* lengths, unsigned count) {
    unsigned length_count[16] = {};
    unsigned max_bits = 1;
    for (unsigned i = 0; i < count; ++i) {
        ++length_count[lengths[i]];
        if (lengths[i] > max_bits) max_bits = lengths[i];
    }
    // Unused symbols must not shift the codes of the others.
    length_count[0] = 0;
    unsigned next_code[16] = {};
    unsigned code = 0;
    // Example: lengths {2,1,3,3} give counts 1,1,2 for lengths 1 to 3, so next_code is 0, 2, 6.
    // Symbol 1 gets 0, symbol 0 gets 10, and symbols 2 and 3 get 110 and 111. This check refuses
    // oversubscribed lengths, such as three codes of length 1. Incomplete sets pass.
    for (unsigned bits = 1; bits <= 15; ++bits) {
        code = (code + length_count[bits - 1]) << 1;
        next_code[bits] = code;
        if (next_code[bits] + length_count[bits] > (1u << bits))
            return stop("Deflate64 stream has an invalid code table");
    }
    // max_bits is at least 1, so the table always has at least two slots.
    table.max_bits = max_bits;
    table.entries.assign(std::size_t{1} << max_bits, 0);
    for (unsigned symbol = 0; symbol < count; ++symbol) {
        const unsigned length = lengths[symbol];
        if (length == 0) continue;
        const unsigned reversed = reverse_bits(next_code[length]++, length);
        // Example: the code 01 of length 2 reversed is 2. With max_bits 3 it fills slots 2 and 6,
        // the two patterns whose low two bits are 10.
        for (std::size_t at = reversed; at < table.entries.size(); at += std::size_t{1} << length)
            table.entries[at] = static_cast<std::uint16_t>(symbol << 4 | length);
    }
    return true;
}

// Reads a dynamic block header: the counts, then the code-length code, then the literal and
// distance lengths as one run that may repeat across the border between them.
bool Deflate64Decoder::read_dynamic_tables() {
    std::uint32_t literal_count = 0, distance_count = 0, code_length_count = 0;
    if (!take(5, literal_count) || !take(5, distance_count) || !take(4, code_length_count)) return false;
    literal_count += 257;
    distance_count += 1;
    code_length_count += 4;

    std::uint8_t code_lengths[19] = {};
    for (unsigned i = 0; i < code_length_count; ++i) {
        std::uint32_t length = 0;
        if (!take(3, length)) return false;
        code_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(length);
    }
    Table code_length_table;
    if (!build_table(code_length_table, code_lengths, 19)) return false;

    // Holds up to 288 literal lengths and 32 distance lengths, the largest counts that 5-bit
    // fields plus 257 and 1 can give.
    std::uint8_t lengths[288 + 32] = {};
    const unsigned total = literal_count + distance_count;
    for (unsigned at = 0; at < total;) {
        unsigned symbol = 0;
        if (!decode(code_length_table, symbol)) return false;
        if (symbol < 16) {
            lengths[at++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint32_t repeat = 0;
        std::uint8_t value = 0;
        // Symbol 16 repeats the previous length 3 to 6 times. Symbol 17 writes 3 to 10 zeros and
        // symbol 18 writes 11 to 138 zeros, since `value` stays 0 for them.
        if (symbol == 16) {
            if (at == 0) return stop("Deflate64 stream repeats a missing code length");
            value = lengths[at - 1];
            if (!take(2, repeat)) return false;
            repeat += 3;
        } else if (symbol == 17) {
            if (!take(3, repeat)) return false;
            repeat += 3;
        } else {
            if (!take(7, repeat)) return false;
            repeat += 11;
        }
        if (at + repeat > total) return stop("Deflate64 stream has too many code lengths");
        while (repeat--) lengths[at++] = value;
    }
    // Without a code for 256 the block could never end.
    if (lengths[256] == 0) return stop("Deflate64 block has no end code");
    return build_table(literals_, lengths, literal_count) &&
           build_table(distances_, lengths + literal_count, distance_count);
}

// The 3-bit header holds the final flag in bit 0 and the block type in the next two bits.
bool Deflate64Decoder::start_block() {
    std::uint32_t header = 0;
    if (!take(3, header)) return false;
    final_block_ = (header & 1) != 0;
    switch (header >> 1) {
        case 0: {
            std::uint32_t ignored = 0, length = 0, check = 0;
            // Bits arrive in whole bytes, so bit_count_ % 8 is what remains of the current partial
            // byte. Dropping it aligns the stream for LEN and NLEN.
            if (!take(bit_count_ % 8, ignored) || !take(16, length) || !take(16, check)) return false;
            if ((length ^ 0xffff) != check) return stop("Deflate64 stored block has a bad length");
            stored_left_ = length;
            state_ = State::stored;
            return true;
        }
        case 1: {
            // Fixed block: 288 literal lengths followed by 32 distance lengths of 5 bits each.
            std::uint8_t lengths[288 + 32];
            std::fill(lengths, lengths + 144, 8);
            std::fill(lengths + 144, lengths + 256, 9);
            std::fill(lengths + 256, lengths + 280, 7);
            std::fill(lengths + 280, lengths + 288, 8);
            std::fill(lengths + 288, lengths + 320, 5);
            if (!build_table(literals_, lengths, 288) || !build_table(distances_, lengths + 288, 32)) return false;
            state_ = State::compressed;
            return true;
        }
        case 2:
            if (!read_dynamic_tables()) return false;
            state_ = State::compressed;
            return true;
        default: return stop("Deflate64 stream has an invalid block type");
    }
}

void Deflate64Decoder::put(std::uint8_t byte, char* out, std::size_t& written) {
    window_[window_pos_ & kWindowMask] = byte;
    ++window_pos_;
    ++total_out_;
    out[written++] = static_cast<char>(byte);
}

// Each pass of the loop emits at most one byte or makes one state step. This lets a long copy or a
// block stop at any buffer size and resume on the next call. If a failure happens partway through,
// the bytes already written in this call are not reported and the call fails.
Result<std::size_t> Deflate64Decoder::read_some(char* out, std::size_t size) {
    std::size_t written = 0;
    while (written < size && state_ != State::failed) {
        // A pending copy is finished before anything else is decoded. Copying one byte at a time
        // makes overlapping matches work. For example, distance 1 and length 5 repeat the last
        // byte five times.
        if (copy_left_ > 0) {
            const std::uint8_t byte = window_[(window_pos_ - copy_distance_) & kWindowMask];
            put(byte, out, written);
            --copy_left_;
            continue;
        }
        if (state_ == State::done) break;
        if (state_ == State::block_header) {
            // final_block_ is still set from the block that just ended, so after the final block's
            // end code the decoder stops instead of reading another header.
            if (final_block_) {
                state_ = State::done;
                continue;
            }
            // The result can be ignored here because a failure has already set state_ to failed,
            // and that ends the loop.
            start_block();
            continue;
        }
        if (state_ == State::stored) {
            if (stored_left_ == 0) {
                state_ = State::block_header;
                continue;
            }
            std::uint32_t byte = 0;
            // Plain 8-bit takes work because the stored header left the stream byte-aligned.
            if (!take(8, byte)) break;
            put(static_cast<std::uint8_t>(byte), out, written);
            --stored_left_;
            continue;
        }
        unsigned symbol = 0;
        if (!decode(literals_, symbol)) break;
        if (symbol < 256) {
            put(static_cast<std::uint8_t>(symbol), out, written);
            continue;
        }
        if (symbol == 256) {
            state_ = State::block_header;
            continue;
        }
        // The fixed table gives codes to 286 and 287, and neither is a valid length.
        if (symbol > 285) {
            stop("Deflate64 stream has an invalid length code");
            break;
        }
        std::uint32_t length_extra = 0, distance_extra = 0;
        unsigned distance_symbol = 0;
        if (!take(kLengthExtra[symbol - 257], length_extra) || !decode(distances_, distance_symbol)) break;
        if (!take(kDistanceExtra[distance_symbol], distance_extra)) break;
        // The largest distance is 49153 + 16383 = 65536, which is exactly the window size.
        const std::uint32_t distance = kDistanceBase[distance_symbol] + distance_extra;
        // This is checked against everything produced so far, so a reference can never read window
        // slots that have not yet been written.
        if (distance > total_out_) {
            stop("Deflate64 stream refers back before its start");
            break;
        }
        // Symbol 285 gives 3 + 0 to 65535, so a single match can be up to 65538 bytes long.
        copy_left_ = kLengthBase[symbol - 257] + length_extra;
        copy_distance_ = distance;
    }
    if (state_ == State::failed) return fail(failure_);
    return written;
}

}  // namespace kelo::archive
