// The cipher of the profile store: AES-256-CBC under the SHA-256 of the key text, a zero
// initialisation vector and PKCS#7 padding, the file holding the base64 of the cipher text.
#pragma once

#include <string>
#include <string_view>

#include "base/aes.h"
#include "base/result.h"

namespace kelo::accounts {

struct StoreKey {
    AesKey key{};
    AesIv iv{};
};

StoreKey derive_store_key(std::string_view key_text);

// The file's text for the plain bytes: base64 without line breaks.
std::string encrypt_store_text(std::string_view key_text, std::string_view plain);
// The plain bytes of a file's text; fails on bad base64, length or padding.
Result<std::string> decrypt_store_text(std::string_view key_text, std::string_view file_text);

}  // namespace kelo::accounts
