/*
 * Decodes a chunked body one byte at a time in `take`, while `feed` copies each chunk's data in
 * one piece and writes it back out as newly framed chunks. All state (step, bytes left in the
 * chunk, digits read, line and trailer lengths) lives in the decoder between calls, so the input
 * may be split anywhere. Once the status is done or malformed, `feed` takes no more input and
 * keeps returning that status.
 */
#include "testhost/chunked_body.h"

#include <algorithm>
#include <cstdio>

namespace kelo::testhost {

namespace {

// Sixteen hex digits hold 64 bits exactly, so `left_` cannot overflow while it is built.
constexpr unsigned kMostSizeDigits = 16;                      // 64 bits
constexpr std::size_t kMostLine = 8192;                       // a size line with its extension, or a trailer line
constexpr std::size_t kMostTrailers = std::size_t{64} << 10;  // all trailer lines together

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

ChunkedBodyDecoder::Status ChunkedBodyDecoder::feed(std::string_view& input, std::string& out) {
    while (status_ == Status::more && !input.empty()) {
        if (step_ == Step::data) {
            // Bounded by the input's size, so the cast cannot lose bits. Example: 10 bytes left
            // and 4 in the input gives "4\r\n", those 4 bytes and "\r\n", with 6 left.
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, input.size()));
            char size[24];
            std::snprintf(size, sizeof size, "%zx\r\n", n);
            out.append(size).append(input.substr(0, n)).append("\r\n");
            input.remove_prefix(n);
            left_ -= n;
            // The byte after the declared size must be CR, so data longer than its size line says
            // is caught there as malformed.
            if (left_ == 0) step_ = Step::data_end_cr;
            continue;
        }
        status_ = take(input.front());
        input.remove_prefix(1);
        // The closing chunk is written only after the empty line ending the trailers; trailer
        // lines themselves are never copied to `out`.
        if (status_ == Status::done) out.append("0\r\n\r\n");
    }
    return status_;
}

ChunkedBodyDecoder::Status ChunkedBodyDecoder::take(char c) {
    const auto malformed = Status::malformed;
    switch (step_) {
        case Step::size:
            if (const int value = hex_value(c); value >= 0) {
                // Leading zeros count too, so 17 digits are malformed even when their value is
                // small.
                if (++digits_ > kMostSizeDigits) return malformed;
                left_ = left_ * 16 + static_cast<std::uint64_t>(value);
                return Status::more;
            }
            // A line that starts with a sign, a blank or ";" fails here; "0x5" fails on the 'x',
            // which is neither CR nor ';'.
            if (digits_ == 0) return malformed;
            if (c == '\r') step_ = Step::size_end;
            else if (c == ';') step_ = Step::extension;
            else return malformed;
            // Counts the digits and the ';' or CR, so the line limit covers the whole size line.
            line_ = digits_ + 1;
            return Status::more;
        case Step::extension:
            if (c == '\n' || ++line_ > kMostLine) return malformed;
            if (c == '\r') step_ = Step::size_end;
            return Status::more;
        case Step::size_end:
            if (c != '\n') return malformed;
            // A size of zero is the last chunk: trailers follow instead of data.
            if (left_ > 0) {
                step_ = Step::data;
            } else {
                step_ = Step::trailer;
                line_ = 0;
                line_empty_ = true;
            }
            return Status::more;
        case Step::data: return malformed;  // data is taken whole in `feed`
        case Step::data_end_cr:
            if (c != '\r') return malformed;
            step_ = Step::data_end_lf;
            return Status::more;
        case Step::data_end_lf:
            if (c != '\n') return malformed;
            step_ = Step::size;
            digits_ = 0;
            left_ = 0;
            return Status::more;
        case Step::trailer:
            // `trailers_` is never reset, so it bounds all trailer lines together, while `line_`
            // restarts with each line.
            if (c == '\n' || ++line_ > kMostLine || ++trailers_ > kMostTrailers) return malformed;
            if (c == '\r') step_ = Step::trailer_end;
            else line_empty_ = false;
            return Status::more;
        case Step::trailer_end:
            if (c != '\n') return malformed;
            // A line holding only CRLF ends the body.
            if (line_empty_) return Status::done;
            step_ = Step::trailer;
            line_ = 0;
            line_empty_ = true;
            return Status::more;
    }
    return malformed;
}

}  // namespace kelo::testhost
