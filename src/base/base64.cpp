/*
 * Encodes three bytes at a time into four alphabet characters, and decodes back through a
 * 256-entry reverse table built at compile time from the same alphabet. The decoder allows padding
 * only in the final group and rejects a final group whose unused bits are not zero.
 */
#include "base/base64.h"

#include <array>
#include <cstdint>

namespace kelo {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every byte outside the alphabet, '=' included, maps to -1, which the decoder treats as an error.
constexpr std::array<std::int8_t, 256> decode_table() {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr auto kDecode = decode_table();

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        // Packs three bytes into 24 bits, read as four 6-bit indices from the top: 'M','a','n'
        // (0x4D,0x61,0x6E) give indices 19, 22, 5, 46, that is "TWFu".
        std::uint32_t n = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += kAlphabet[n >> 6 & 63];
        out += kAlphabet[n & 63];
    }
    std::size_t rest = bytes.size() - i;
    // One leftover byte fills two characters and two '='; two leftover bytes fill three characters
    // and one '='.
    if (rest == 1) {
        std::uint32_t n = byte(i) << 16;
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += "==";
    } else if (rest == 2) {
        std::uint32_t n = byte(i) << 16 | byte(i + 1) << 8;
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += kAlphabet[n >> 6 & 63];
        out += '=';
    }
    return out;
}

Result<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return fail("Invalid base64: length is not a multiple of 4");
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int padding = 0;
        // Counts 1 for a trailing '=' and 2 for '=='; '=' in third place with a non-'=' fourth
        // counts 0 and then fails as an unexpected character.
        if (last) padding = (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=');
        std::uint32_t n = 0;
        for (int k = 0; k < 4; ++k) {
            int v = (k >= 4 - padding) ? 0 : kDecode[static_cast<unsigned char>(text[i + k])];
            if (v < 0) return fail("Invalid base64: unexpected character at offset " + std::to_string(i + k));
            n = n << 6 | static_cast<std::uint32_t>(v);
        }
        // With one '=', the low 8 bits of n are the third character's low 2 bits plus zero fill,
        // so "TWE=" passes (E is 4) and decodes to "Ma", but "TWF=" fails (F is 5).
        if ((padding == 1 && (n & 0xFF)) || (padding == 2 && (n & 0xFFFF)))
            return fail("Invalid base64: non-canonical final group");
        out += static_cast<char>(n >> 16 & 0xFF);
        if (padding < 2) out += static_cast<char>(n >> 8 & 0xFF);
        if (padding < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

}  // namespace kelo
