/*
 * Checks that the embedded program icon is a PNG whose header declares 512 by 512 pixels at 8 bits
 * per RGBA channel, and that the default window icon is 32 by 32 raw RGBA pixels.
 */
#include <gtest/gtest.h>

#include "shell/program_icon.h"

namespace kelo::shell {
namespace {

// Reads four bytes at `at` as a big-endian unsigned value, the byte order PNG uses for header
// fields.
unsigned big_endian(std::span<const unsigned char> bytes, std::size_t at) {
    return (unsigned(bytes[at]) << 24) | (unsigned(bytes[at + 1]) << 16) | (unsigned(bytes[at + 2]) << 8) |
           unsigned(bytes[at + 3]);
}

TEST(ProgramIcon, IsA512SquareRgbaPng) {
    const auto png = program_icon_png();
    ASSERT_GT(png.size(), 33u);
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
    // After the 8-byte signature, bytes 8 to 11 hold the first chunk's length and bytes 12 to 15
    // its type. The width follows at 16 and the height at 20.
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(big_endian(png, 16), 512u);
    EXPECT_EQ(big_endian(png, 20), 512u);
    EXPECT_EQ(png[24], 8);  // bits per channel
    EXPECT_EQ(png[25], 6);  // RGBA
}

TEST(DefaultWindowIcon, Is32By32Rgba) {
    const auto pixels = default_window_icon_rgba();
    // 32 × 32 pixels × 4 bytes = 4096.
    EXPECT_EQ(pixels.size(), 4096u);
    EXPECT_EQ(pixels[3], 0);                         // transparent corner
    // This is the alpha byte of pixel (16, 16): (16 × 32 + 16) × 4 + 3 = 2115.
    EXPECT_EQ(pixels[(16 * 32 + 16) * 4 + 3], 255);  // opaque middle
}

}  // namespace
}  // namespace kelo::shell
