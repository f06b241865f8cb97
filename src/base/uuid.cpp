/*
 * Builds 16-byte UUIDs, either hashed from a namespace and a name or random, and formats them.
 * Every generated value passes through with_version, which stamps the version and variant bits.
 */
#include "base/uuid.h"

#include <openssl/rand.h>

#include <stdexcept>

#include "base/digest.h"
#include "base/hex.h"

namespace kelo {
namespace {

UuidBytes with_version(UuidBytes bytes, std::uint8_t version) {
    // The high nibble of byte 6 becomes the version, and the top two bits of byte 8 become 10, the
    // RFC 4122 variant.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | (version << 4));
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return bytes;
}

}  // namespace

UuidBytes uuid_v3(std::string_view ns, std::string_view name) {
    std::string input(ns);
    input.append(name);
    return with_version(md5(input), 3);
}

UuidBytes uuid_v4() {
    UuidBytes bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("the system random source failed");
    return with_version(bytes, 4);
}

UuidBytes uuid_from_text(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c != '-') digits += c;
    auto raw = hex_decode(digits);
    if (!raw || raw->size() != 16) throw std::invalid_argument("not a UUID: " + std::string(text));
    UuidBytes bytes{};
    for (std::size_t i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>((*raw)[i]);
    return bytes;
}

std::string to_bytes(const UuidBytes& uuid) {
    return std::string(reinterpret_cast<const char*>(uuid.data()), uuid.size());
}

std::string uuid_simple(const UuidBytes& uuid) { return to_hex(uuid); }

std::string uuid_hyphenated(const UuidBytes& uuid) {
    std::string hex = to_hex(uuid);
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) + '-' +
           hex.substr(20);
}

}  // namespace kelo
