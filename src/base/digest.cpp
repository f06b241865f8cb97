#include "base/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace kelo {
namespace {

template <std::size_t N>
std::array<std::uint8_t, N> digest_of(const EVP_MD* type, std::string_view data) {
    std::array<std::uint8_t, N> out{};
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &size, type, nullptr) != 1 || size != N)
        throw std::runtime_error("digest failed");
    return out;
}

}  // namespace

Md5Digest md5(std::string_view data) { return digest_of<16>(EVP_md5(), data); }
Sha1Digest sha1(std::string_view data) { return digest_of<20>(EVP_sha1(), data); }
Sha256Digest sha256(std::string_view data) { return digest_of<32>(EVP_sha256(), data); }
std::string sha1_hex(std::string_view data) { return to_hex(sha1(data)); }
std::string sha256_hex(std::string_view data) { return to_hex(sha256(data)); }

void Sha1Hasher::Free::operator()(evp_md_ctx_st* ctx) const { EVP_MD_CTX_free(ctx); }

Sha1Hasher::Sha1Hasher() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha1(), nullptr) != 1)
        throw std::runtime_error("SHA-1 init failed");
}

void Sha1Hasher::update(std::string_view data) {
    EVP_DigestUpdate(ctx_.get(), data.data(), data.size());
}

Sha1Digest Sha1Hasher::finish() {
    Sha1Digest out{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx_.get(), out.data(), &size);
    return out;
}

std::string Sha1Hasher::finish_hex() { return to_hex(finish()); }

}  // namespace kelo
