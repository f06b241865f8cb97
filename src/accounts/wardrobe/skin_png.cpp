/*
 * Decides whether bytes are a usable skin PNG by walking the file chunk by chunk, as a decoder
 * would. Each chunk's length and CRC are checked, and the first chunk must be an IHDR of 64×64 or
 * 64×32. IDAT data is gathered in one unbroken run. At IEND that data is inflated and must give
 * exactly the row bytes the header implies, which read_header and passes work out. Every refusal
 * except the one about size returns the same text.
 */
#include "accounts/wardrobe/skin_png.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kelo::accounts {
namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::string_view kNotPng = "El archivo no es una imagen PNG válida";

std::uint32_t read_u32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned bits_per_pixel = 0;
    bool interlaced = false;
    bool palette = false;
};

// Reads the 13 IHDR bytes: width, height, bit depth, colour type, then the compression, filter and
// interlace methods. Each depth is checked against its colour type, compression and filter must be
// 0, and interlace must be 0 or 1.
std::optional<Header> read_header(std::string_view data) {
    if (data.size() != 13) return std::nullopt;
    Header h;
    h.width = read_u32(data, 0);
    h.height = read_u32(data, 4);
    const unsigned depth = static_cast<unsigned char>(data[8]);
    const unsigned colour = static_cast<unsigned char>(data[9]);
    const bool depth_ok = [&] {
        switch (colour) {
            case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
            case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
            case 2:
            case 4:
            case 6: return depth == 8 || depth == 16;
            default: return false;
        }
    }();
    // Palette images (type 3) count one channel, the index, so a 4-bit palette image has 4 bits
    // per pixel; grey with alpha has 2 channels, RGB 3, RGBA 4.
    const unsigned channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    if (h.width == 0 || h.height == 0 || !depth_ok || data[10] != 0 || data[11] != 0 ||
        static_cast<unsigned char>(data[12]) > 1)
        return std::nullopt;
    h.bits_per_pixel = depth * channels;
    h.interlaced = data[12] == 1;
    h.palette = colour == 3;
    return h;
}

// The rows of each pass as the compressed data holds them: {width, height} in pixels.
std::array<std::array<std::uint32_t, 2>, 7> passes(const Header& h) {
    if (!h.interlaced) return {{{h.width, h.height}}};
    // Adam7: first column and row, and the steps between them.
    constexpr std::uint32_t grid[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::array<std::array<std::uint32_t, 2>, 7> out{};
    for (int p = 0; p < 7; ++p) {
        const auto [x0, y0, dx, dy] = grid[p];
        // Ceiling division of the columns and rows left after the pass's start. For width 64, pass
        // 1 starts at column 4 with step 8, giving (64 - 4 + 7) / 8 = 8 columns; a pass that
        // starts past the image gets 0.
        out[p] = {h.width > x0 ? (h.width - x0 + dx - 1) / dx : 0, h.height > y0 ? (h.height - y0 + dy - 1) / dy : 0};
    }
    return out;
}

// The filtered rows decompress to exactly the size the header gives, each row led by a filter
// type from 0 to 4.
bool rows_are_whole(const Header& h, std::string_view compressed) {
    std::string rows;
    std::size_t expected = 0;
    for (const auto& [w, rows_in_pass] : passes(h))
        if (w > 0 && rows_in_pass > 0) expected += rows_in_pass * (1 + (std::size_t{w} * h.bits_per_pixel + 7) / 8);
    rows.resize(expected + 1);  // one byte more tells a stream that holds too much

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    std::unique_ptr<z_stream, int (*)(z_stream*)> owner{&zs, &inflateEnd};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    zs.next_out = reinterpret_cast<Bytef*>(rows.data());
    zs.avail_out = static_cast<uInt>(rows.size());
    // The stream must end inside the buffer and fill exactly the expected size. Data that is too
    // short, a stream with no end, or more output than expected all fail.
    if (inflate(&zs, Z_FINISH) != Z_STREAM_END || zs.total_out != expected) return false;

    std::size_t at = 0;
    for (const auto& [w, rows_in_pass] : passes(h)) {
        // Empty passes are skipped here as they were when summing expected, so they add no filter
        // byte.
        if (w == 0 || rows_in_pass == 0) continue;
        const std::size_t stride = 1 + (std::size_t{w} * h.bits_per_pixel + 7) / 8;
        for (std::uint32_t row = 0; row < rows_in_pass; ++row, at += stride)
            if (static_cast<unsigned char>(rows[at]) > 4) return false;
    }
    return true;
}

}  // namespace

Result<void> check_skin_png(std::string_view bytes) {
    if (!bytes.starts_with(kSignature)) return fail(std::string(kNotPng));
    std::optional<Header> header;
    bool have_palette = false;
    bool idat_ended = false;
    std::string compressed;
    for (std::size_t at = kSignature.size();;) {
        // Twelve bytes hold each chunk's length, type and CRC around its data. Running out of
        // bytes before IEND is a refusal, as is a length that would pass the end.
        if (bytes.size() - at < 12) return fail(std::string(kNotPng));
        const std::uint32_t length = read_u32(bytes, at);
        if (length > bytes.size() - at - 12) return fail(std::string(kNotPng));
        const std::string_view type = bytes.substr(at + 4, 4);
        const std::string_view data = bytes.substr(at + 8, length);
        // The CRC covers the type and the data, not the length.
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), length + 4);
        if (crc != read_u32(bytes, at + 8 + length)) return fail(std::string(kNotPng));
        at += 12 + std::size_t{length};

        if (!header) {
            if (type != "IHDR" || !(header = read_header(data))) return fail(std::string(kNotPng));
            if (header->width != 64 || (header->height != 64 && header->height != 32))
                return fail("La skin debe medir 64×64 o 64×32 píxeles, no " + std::to_string(header->width) + "×" +
                            std::to_string(header->height));
            continue;
        }
        if (type == "IDAT") {
            if (idat_ended || (header->palette && !have_palette)) return fail(std::string(kNotPng));
            compressed.append(data);
            continue;
        }
        // Any other chunk after some IDAT closes the run, so a later IDAT is refused.
        if (!compressed.empty()) idat_ended = true;
        if (type == "IEND") {
            if (compressed.empty() || !rows_are_whole(*header, compressed)) return fail(std::string(kNotPng));
            return {};
        }
        if (type == "PLTE") {
            // Allows one PLTE only, before any IDAT, with at most 256 three-byte entries.
            if (have_palette || !compressed.empty() || length == 0 || length % 3 != 0 || length > 768)
                return fail(std::string(kNotPng));
            have_palette = true;
            continue;
        }
        // A decoder must understand every critical chunk (an upper-case first letter).
        if (type == "IHDR" || (type[0] >= 'A' && type[0] <= 'Z')) return fail(std::string(kNotPng));
    }
}

}  // namespace kelo::accounts
