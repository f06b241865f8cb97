// Reads a pipe or file one line at a time through an 8 KiB buffer, for the relays of a
// child's output.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace kelo::platform {

class LineReader {
public:
    explicit LineReader(UniqueFd fd);

    // The next line as raw bytes, without its "\n" and a "\r" just before it; a last line
    // without "\n" is delivered as it is. None at the end of the stream. An interrupted
    // read is retried; any other read error ends the stream like its end would.
    std::optional<std::string> next_line();

private:
    bool fill();

    UniqueFd fd_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool done_ = false;
};

}  // namespace kelo::platform
