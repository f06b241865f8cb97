/*
 * Inflates one in-memory gzip stream into a string, a block at a time, refusing output past a byte
 * limit.
 */
#include "archive/gzip.h"

#include <zlib.h>

#include <memory>

#include "base/whole_file.h"

namespace kelo::archive {

Result<std::string> decompress_gzip(std::string_view bytes, std::size_t size_limit) {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0x1f ||
        static_cast<unsigned char>(bytes[1]) != 0x8b)
        return fail("Cannot decompress gzip data: not a gzip stream");
    z_stream zs{};
    // A window of 15 plus 16 makes zlib expect a gzip header and trailer rather than a zlib one.
    if (inflateInit2(&zs, 15 + 16) != Z_OK) return fail("Cannot decompress gzip data: out of memory");
    std::unique_ptr<z_stream, int (*)(z_stream*)> owner{&zs, &inflateEnd};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char block[64 * 1024];
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(block);
        zs.avail_out = sizeof block;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const std::size_t got = sizeof block - zs.avail_out;
        // Compared against the allowance left, so the default limit of the largest size_t never
        // overflows; a limit of 100 with 90 held refuses a block of 11.
        if (got > size_limit - out.size())
            return fail("Cannot decompress gzip data: " + file_too_large_text(size_limit));
        out.append(block, got);
        if (rc == Z_STREAM_END) return out;
        if (rc != Z_OK) {
            // Z_BUF_ERROR means inflate could make no progress: the input ran out before the
            // stream ended.
            const std::string why = rc == Z_BUF_ERROR ? "unexpected end of data" : zs.msg ? zs.msg : "corrupt data";
            return fail("Cannot decompress gzip data: " + why);
        }
    }
}

}  // namespace kelo::archive
