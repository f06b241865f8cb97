/*
 * Assembles PNG byte strings from parts. png_image joins the signature with chunks built by
 * png_chunk, feeding it the IHDR fields from png_header_data and the rows from png_rows,
 * compressed by png_deflate. Tests can call each piece alone to build damaged images.
 */
#include "support/png_builder.h"

#include <zlib.h>

#include <stdexcept>

namespace kelo::test {
namespace {

// Big-endian, most significant byte first, which is how PNG stores its lengths, sizes and CRCs.
void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift & 0xff));
}

// Samples per pixel for a colour type; palette, grey and any unknown type all count as one.
unsigned channels(std::uint8_t colour) { return colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1; }

// Bytes of one row: a leading filter byte, then the row's sample bits rounded up to whole bytes.
// For example, width 64 at depth 8 in RGBA is 2048 bits, giving 1 + 256 = 257; width 3 at depth 1
// in grey gives 1 + 1 = 2.
std::size_t stride(std::uint32_t width, const PngLayout& layout) {
    return 1 + (std::size_t{width} * layout.depth * channels(layout.colour) + 7) / 8;
}

}  // namespace

std::string png_chunk(std::string_view type, std::string_view data) {
    std::string out;
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type);
    body.append(data);
    // The CRC covers the type and the data but not the length.
    out += body;
    put_u32(out, static_cast<std::uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return out;
}

std::string png_header_data(const PngLayout& layout) {
    std::string data;
    put_u32(data, layout.width);
    put_u32(data, layout.height);
    data +=
        {static_cast<char>(layout.depth), static_cast<char>(layout.colour), 0, 0, layout.interlaced ? '\1' : '\0'};
    return data;
}

std::string png_rows(const PngLayout& layout) {
    // Without interlacing, the rows are simply height times one full stride.
    if (!layout.interlaced) return std::string(layout.height * stride(layout.width, layout), '\0');
    // The seven Adam7 passes, each given as x start, y start, x step and y step; each pass is
    // sized as a small image of its own.
    constexpr std::uint32_t grid[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::size_t size = 0;
    for (const auto& [x0, y0, dx, dy] : grid) {
        const std::uint32_t w = layout.width > x0 ? (layout.width - x0 + dx - 1) / dx : 0;
        const std::uint32_t h = layout.height > y0 ? (layout.height - y0 + dy - 1) / dy : 0;
        // Empty passes add nothing, not even filter bytes. In a 1×1 image only the first pass has
        // a row, because every other pass starts past x 0 or y 0.
        if (w > 0 && h > 0) size += h * stride(w, layout);
    }
    return std::string(size, '\0');
}

std::string png_deflate(std::string_view bytes) {
    // compressBound is an upper bound, so one compress call always fits; the string is then cut to
    // the real size.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                 static_cast<uLong>(bytes.size())) != Z_OK)
        throw std::runtime_error("png_deflate: compress failed");
    out.resize(size);
    return out;
}

std::string png_image(const PngLayout& layout) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    out += png_chunk("IHDR", png_header_data(layout));
    // Colour type 3 needs a palette; four entries are enough for the zero indexes in the rows.
    if (layout.colour == 3) out += png_chunk("PLTE", std::string(3 * 4, '\x40'));
    out += png_chunk("IDAT", png_deflate(png_rows(layout)));
    out += png_chunk("IEND", "");
    return out;
}

}  // namespace kelo::test
