/*
 * Inflates one gzip stream held in memory into a byte vector. It feeds the whole input to zlib in
 * one go and drains the output in 64 KiB chunks until the stream ends.
 */
#include "instances/gunzip.h"

#include <zlib.h>

#include <limits>
#include <memory>

namespace kelo::instances {

Result<std::vector<std::uint8_t>> gunzip(std::span<const std::uint8_t> compressed) {
    // avail_in is a zlib uInt, so larger input could not be described to the decoder in one go.
    if (compressed.size() > std::numeric_limits<uInt>::max()) return fail("gzip data too large");
    z_stream stream{};
    // Adding 16 to MAX_WBITS makes zlib expect a gzip header and trailer rather than a zlib one.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return fail("gzip: cannot start the decoder");
    // inflateEnd runs on every return path once initialisation has succeeded.
    const std::unique_ptr<z_stream, decltype(&inflateEnd)> owner(&stream, &inflateEnd);

    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        const int status = inflate(&stream, Z_NO_FLUSH);
        // Whatever each call produced is kept, including the last partial chunk, before the status
        // is judged.
        out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
        if (status == Z_STREAM_END) return out;
        // No progress with no input left means the data ended before the gzip trailer.
        if (status == Z_BUF_ERROR && stream.avail_in == 0) return fail("gzip: unexpected end of data");
        if (status != Z_OK && status != Z_BUF_ERROR)
            return fail(std::string("gzip: ") + (stream.msg ? stream.msg : "corrupt data"));
    }
}

}  // namespace kelo::instances
