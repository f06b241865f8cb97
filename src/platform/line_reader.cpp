/*
 * Splits a descriptor's byte stream into lines. fill refills the fixed buffer with one read, and
 * next_line scans the window begin_..end_ for a newline, joining pieces across refills. Once a
 * read returns zero or fails, done_ is set and the descriptor closed, so later calls return none
 * without reading.
 */
#include "platform/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kelo::platform {

namespace {
constexpr std::size_t buffer_size = 8192;
}

LineReader::LineReader(UniqueFd fd) : fd_(std::move(fd)), buffer_(buffer_size) {}

bool LineReader::fill() {
    if (done_) return false;
    for (;;) {
        const ssize_t n = ::read(fd_.get(), buffer_.data(), buffer_.size());
        if (n > 0) {
            begin_ = 0;
            end_ = static_cast<std::size_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        done_ = true;
        fd_.reset();
        return false;
    }
}

std::optional<std::string> LineReader::next_line() {
    std::string line;
    bool any = false;
    for (;;) {
        if (begin_ == end_ && !fill()) break;
        any = true;
        const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(begin_);
        const auto last = buffer_.begin() + static_cast<std::ptrdiff_t>(end_);
        const auto newline = std::find(first, last, '\n');
        line.append(first, newline);
        if (newline != last) {
            begin_ = static_cast<std::size_t>(newline - buffer_.begin()) + 1;
            // Only a "\r" directly before the "\n" is removed; one at the end of an unterminated
            // last line stays.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        begin_ = end_;
    }
    // any tells a final unterminated line apart from the end of the stream. For example, the input
    // "ab" gives "ab" and then none.
    if (!any) return std::nullopt;
    return line;
}

}  // namespace kelo::platform
