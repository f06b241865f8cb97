/*
 * Takes the SHA-256 of the key text as the AES-256 key, encrypts, and base64-encodes the result.
 * decrypt_store_text reverses encrypt_store_text with the same derivation.
 */
#include "accounts/profiles/store_key.h"

#include "base/base64.h"
#include "base/digest.h"

namespace kelo::accounts {

StoreKey derive_store_key(std::string_view key_text) {
    // The iv is never assigned, so it keeps the value-initialised AesIv.
    StoreKey key;
    key.key = sha256(key_text);
    return key;
}

std::string encrypt_store_text(std::string_view key_text, std::string_view plain) {
    const StoreKey key = derive_store_key(key_text);
    return base64_encode(aes256_cbc_encrypt(key.key, key.iv, plain));
}

Result<std::string> decrypt_store_text(std::string_view key_text, std::string_view file_text) {
    auto cipher = base64_decode(file_text);
    if (!cipher) return fail(cipher.error());
    // Text that decodes to no bytes fails here, before any decryption is tried.
    if (cipher->empty()) return fail("empty store");
    const StoreKey key = derive_store_key(key_text);
    return aes256_cbc_decrypt(key.key, key.iv, *cipher);
}

}  // namespace kelo::accounts
