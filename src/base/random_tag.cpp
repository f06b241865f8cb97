/*
 * Makes lower-case hex tags from random bytes and checks that a text has exactly that form.
 */
#include "base/random_tag.h"

#include <sys/random.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "base/hex.h"

namespace kelo {

std::string random_tag(std::size_t digits) {
    // Digits are rounded up to whole bytes: 5 digits take 3 bytes, and resize then cuts the hex
    // text back to 5.
    std::vector<std::uint8_t> bytes((digits + 1) / 2);
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        // A short or failed read fills the bytes from a multiply-add sequence seeded with the pid
        // and the buffer's address instead.
        auto fallback = static_cast<std::uint64_t>(::getpid()) ^ reinterpret_cast<std::uintptr_t>(bytes.data());
        for (auto& byte : bytes) {
            fallback = fallback * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<std::uint8_t>(fallback >> 56);
        }
    }
    std::string tag = to_hex(bytes.data(), bytes.size());
    tag.resize(digits);
    return tag;
}

bool is_random_tag(std::string_view text, std::size_t digits) {
    if (text.size() != digits) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace kelo
