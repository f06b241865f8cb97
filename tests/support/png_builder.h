// Builds PNG images for tests, chunk by chunk, so that whole images and damaged ones alike can
// be made without sample files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelo::test {

struct PngLayout {
    std::uint32_t width = 64;
    std::uint32_t height = 64;
    std::uint8_t depth = 8;
    std::uint8_t colour = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;
};

// One chunk: length, type, data and its CRC.
std::string png_chunk(std::string_view type, std::string_view data);

// The header chunk's 13 bytes.
std::string png_header_data(const PngLayout& layout);

// The filtered rows of the image (filter type 0, every sample zero), as the decoder inflates them.
std::string png_rows(const PngLayout& layout);

// zlib's deflate of the bytes.
std::string png_deflate(std::string_view bytes);

// A whole image: signature, IHDR, a palette for colour type 3, one IDAT, IEND.
std::string png_image(const PngLayout& layout = {});

}  // namespace kelo::test
