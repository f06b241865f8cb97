/*
 * Wraps libcrypto's EVP cipher interface for AES-256-CBC with its default PKCS#7 padding. Each
 * call makes its own context through new_context, whose deleter frees it on every exit path,
 * throws included, so nothing is shared between calls. Encryption throws on any library failure,
 * while decryption reports init, update and padding failures as Result errors.
 */
#include "base/aes.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace kelo {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext new_context() {
    CipherContext ctx{EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free};
    if (!ctx) throw std::runtime_error("cipher context allocation failed");
    return ctx;
}

}  // namespace

std::string aes256_cbc_encrypt(const AesKey& key, const AesIv& iv, std::string_view plain) {
    auto ctx = new_context();
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1)
        throw std::runtime_error("AES init failed");
    // Padding adds 1 to 16 bytes, so the output is at most one block longer than the input: 20
    // plain bytes give 32, and 16 give 32.
    std::string out(plain.size() + 16, '\0');
    int written = 0;
    int final_size = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_EncryptUpdate(ctx.get(), dst, &written, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), dst + written, &final_size) != 1)
        throw std::runtime_error("AES encryption failed");
    // Trims to the bytes the library reported writing across the update and final steps.
    out.resize(static_cast<std::size_t>(written + final_size));
    return out;
}

Result<std::string> aes256_cbc_decrypt(const AesKey& key, const AesIv& iv, std::string_view cipher) {
    // Padded CBC ciphertext is at least one block and a multiple of 16, so other lengths are
    // rejected before any library call.
    if (cipher.empty() || cipher.size() % 16 != 0) return fail("ciphertext is not a whole number of blocks");
    auto ctx = new_context();
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1)
        return fail("AES init failed");
    std::string out(cipher.size() + 16, '\0');
    int written = 0;
    int final_size = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_DecryptUpdate(ctx.get(), dst, &written, reinterpret_cast<const unsigned char*>(cipher.data()),
                          static_cast<int>(cipher.size())) != 1)
        return fail("AES decryption failed");
    // The final step checks and strips the padding, so a wrong key or IV mostly ends here as bad
    // padding.
    if (EVP_DecryptFinal_ex(ctx.get(), dst + written, &final_size) != 1) return fail("bad padding");
    out.resize(static_cast<std::size_t>(written + final_size));
    return out;
}

}  // namespace kelo
