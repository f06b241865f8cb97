// A chunked request body read strictly, as a browser frames one: each chunk a size line of hex
// digits (an extension after ";" allowed) ended by CRLF, then exactly that many bytes of data
// and CRLF; a last chunk of size 0, trailer lines, and an empty line. A chunk whose data is
// not followed by CRLF at its declared size, a size with a sign, a blank, a "0x" or more digits
// than 64 bits hold, or a bare LF is a body not well framed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelo::testhost {

class ChunkedBodyDecoder {
public:
    enum class Status { more, done, malformed };

    // Decodes the front of `input` and takes off what it used: all of it until the body's end.
    // The data goes to `out` framed anew as chunks a lenient reader reads alike, the last
    // chunk only once the body's end has come.
    Status feed(std::string_view& input, std::string& out);

private:
    enum class Step { size, extension, size_end, data, data_end_cr, data_end_lf, trailer, trailer_end };
    Status take(char c);
    Step step_ = Step::size;
    std::uint64_t left_ = 0;
    unsigned digits_ = 0;
    std::size_t line_ = 0;      // the length of the size or trailer line so far
    std::size_t trailers_ = 0;  // the length of all trailer lines so far
    bool line_empty_ = true;    // a trailer line with nothing before its CR
    Status status_ = Status::more;
};

}  // namespace kelo::testhost
