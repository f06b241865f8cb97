// Build tool: draws the program icon (a light "K" on a dark violet rounded square) and writes
// it as C++ source: the 512 x 512 PNG and a 32 x 32 RGBA copy.
// Usage: kelo-draw-icon <output.cpp>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int size = 512;

struct Rgba {
    float r, g, b, a;
};

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Signed distance to a rounded square centred in the image.
float rounded_square(float x, float y, float half, float radius) {
    const float qx = std::fabs(x - size / 2.0f) - (half - radius);
    const float qy = std::fabs(y - size / 2.0f) - (half - radius);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Signed distance to a capsule from (ax, ay) to (bx, by) of the given half width.
float capsule(float x, float y, float ax, float ay, float bx, float by, float half_width) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float t = clamp01((px * dx + py * dy) / (dx * dx + dy * dy));
    const float ex = px - dx * t, ey = py - dy * t;
    return std::sqrt(ex * ex + ey * ey) - half_width;
}

Rgba over(Rgba top, Rgba bottom) {
    const float a = top.a + bottom.a * (1 - top.a);
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](float t, float b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

Rgba pixel(float x, float y) {
    const float t = y / size;
    Rgba background{0.11f + 0.25f * t, 0.10f + 0.06f * t, 0.26f + 0.28f * t, 1.0f};
    background.a = clamp01(0.5f - rounded_square(x, y, 240.0f, 96.0f));

    const float stem = capsule(x, y, 176, 136, 176, 376, 34);
    const float upper = capsule(x, y, 196, 262, 338, 136, 32);
    const float lower = capsule(x, y, 222, 246, 338, 376, 32);
    const float letter = std::min(stem, std::min(upper, lower));

    const float glow = clamp01(1.0f - std::max(letter, 0.0f) / 28.0f);
    Rgba halo{0.35f, 0.85f, 1.0f, 0.45f * glow * glow * background.a};
    Rgba ink{0.93f, 0.97f, 1.0f, clamp01(0.5f - letter) * background.a};
    return over(ink, over(halo, background));
}

void write_png(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flush_png(png_structp) {}

bool encode_png(const std::vector<unsigned char>& rgba, std::vector<unsigned char>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, write_png, flush_png);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<std::size_t>(y) * size * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

unsigned char to_byte(float v) { return static_cast<unsigned char>(std::lround(clamp01(v) * 255.0f)); }

std::string as_array(const char* name, const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "const unsigned char " + std::string(name) + "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) out += "\n";
        out += "0x";
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
        out += ',';
    }
    return out + "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    // Four samples per pixel; colours kept premultiplied for the small copy.
    std::vector<Rgba> image(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgba sum{0, 0, 0, 0};
            for (float dy : {0.25f, 0.75f})
                for (float dx : {0.25f, 0.75f}) {
                    const Rgba p = pixel(x + dx, y + dy);
                    sum = {sum.r + p.r * p.a / 4, sum.g + p.g * p.a / 4, sum.b + p.b * p.a / 4, sum.a + p.a / 4};
                }
            image[static_cast<std::size_t>(y) * size + x] = sum;
        }

    auto unpremultiply = [](Rgba p, std::vector<unsigned char>& out) {
        const float a = p.a > 0 ? p.a : 1;
        out.push_back(to_byte(p.r / a));
        out.push_back(to_byte(p.g / a));
        out.push_back(to_byte(p.b / a));
        out.push_back(to_byte(p.a));
    };
    std::vector<unsigned char> rgba;
    for (const auto& p : image) unpremultiply(p, rgba);

    constexpr int small = 32, step = size / small;
    std::vector<unsigned char> small_rgba;
    for (int y = 0; y < small; ++y)
        for (int x = 0; x < small; ++x) {
            Rgba sum{0, 0, 0, 0};
            for (int j = 0; j < step; ++j)
                for (int i = 0; i < step; ++i) {
                    const Rgba& p = image[static_cast<std::size_t>(y * step + j) * size + x * step + i];
                    sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b, sum.a + p.a};
                }
            const float n = step * step;
            unpremultiply({sum.r / n, sum.g / n, sum.b / n, sum.a / n}, small_rgba);
        }

    std::vector<unsigned char> png;
    if (!encode_png(rgba, png)) {
        std::fprintf(stderr, "kelo-draw-icon: PNG encoding failed\n");
        return 1;
    }
    std::string source =
        "// Generated at build time by kelo-draw-icon; do not edit.\n"
        "#include \"shell/program_icon.h\"\n\nnamespace kelo::shell {\nnamespace {\n\n";
    source += as_array("icon_png", png);
    source += as_array("icon_small", small_rgba);
    source +=
        "}  // namespace\n\n"
        "std::span<const unsigned char> program_icon_png() { return icon_png; }\n"
        "std::span<const unsigned char> default_window_icon_rgba() { return icon_small; }\n\n"
        "}  // namespace kelo::shell\n";
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << source;
    return out.flush() ? 0 : 1;
}
