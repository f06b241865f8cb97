// AES-256 in CBC mode with PKCS#7 padding, through libcrypto.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kelo {

using AesKey = std::array<std::uint8_t, 32>;
using AesIv = std::array<std::uint8_t, 16>;

std::string aes256_cbc_encrypt(const AesKey& key, const AesIv& iv, std::string_view plain);
// Fails on a length that is not a whole number of blocks or on bad padding.
Result<std::string> aes256_cbc_decrypt(const AesKey& key, const AesIv& iv, std::string_view cipher);

}  // namespace kelo
