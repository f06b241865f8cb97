// A streaming decoder for Deflate64 (zip method 9): deflate with a 64 KiB window, length
// code 285 carrying 16 extra bits, and distance codes 30 and 31. The compressed bytes are
// pulled from a source as the output is asked for, so memory stays fixed whatever the size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace kelo::archive {

// Fills the buffer with the next compressed bytes; 0 at the end of the input.
using ByteSource = std::function<Result<std::size_t>(char* buffer, std::size_t size)>;

class Deflate64Decoder {
public:
    explicit Deflate64Decoder(ByteSource source);

    // Returns 0 once the final block has ended. Input that ends early or breaks the format
    // fails, and every later call fails the same way.
    Result<std::size_t> read_some(char* out, std::size_t size);

private:
    struct Table {
        std::vector<std::uint16_t> entries;  // indexed by the next max_bits bits, reversed
        unsigned max_bits = 0;
    };
    enum class State { block_header, stored, compressed, done, failed };

    // Each step gives false after setting failure_.
    bool refill(unsigned bits);
    bool take(unsigned bits, std::uint32_t& value);
    bool decode(const Table& table, unsigned& symbol);
    bool start_block();
    bool read_dynamic_tables();
    bool build_table(Table& table, const std::uint8_t* lengths, unsigned count);
    bool stop(std::string why);
    void put(std::uint8_t byte, char* out, std::size_t& written);

    ByteSource source_;
    std::vector<char> input_;
    std::size_t input_pos_ = 0;
    std::size_t input_end_ = 0;
    bool input_ended_ = false;
    std::uint64_t bits_ = 0;
    unsigned bit_count_ = 0;
    unsigned phantom_bits_ = 0;  // zero bits added past the end of the input

    std::vector<std::uint8_t> window_;
    std::uint32_t window_pos_ = 0;
    std::uint64_t total_out_ = 0;

    State state_ = State::block_header;
    bool final_block_ = false;
    std::uint32_t stored_left_ = 0;
    std::uint32_t copy_left_ = 0;
    std::uint32_t copy_distance_ = 0;
    Table literals_;
    Table distances_;
    std::string failure_;
};

}  // namespace kelo::archive
