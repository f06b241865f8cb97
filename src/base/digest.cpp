/*
 * Computes MD5, SHA-1 and SHA-256 through libcrypto, either in one call over a whole buffer or
 * incrementally through Sha1Hasher, which owns an EVP context released by its Free deleter.
 * sha1_of_file feeds a file into a Sha1Hasher in 64 KiB reads and returns the lower-case hex
 * digest. One-shot digest failures throw, while file failures come back as Result errors.
 */
#include "base/digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "base/os_error.h"
#include "base/unique_fd.h"
#include "base/whole_file.h"

namespace kelo {
namespace {

template <std::size_t N>
std::array<std::uint8_t, N> digest_of(const EVP_MD* type, std::string_view data) {
    std::array<std::uint8_t, N> out{};
    unsigned int size = 0;
    // Also throws when the reported length differs from N, so a template size that does not match
    // the algorithm cannot return a partly filled array.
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

// Defined here so the header needs only the forward-declared context type.
void Sha1Hasher::Free::operator()(evp_md_ctx_st* ctx) const { EVP_MD_CTX_free(ctx); }

Sha1Hasher::Sha1Hasher() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha1(), nullptr) != 1)
        throw std::runtime_error("SHA-1 init failed");
}

void Sha1Hasher::update(std::string_view data) { EVP_DigestUpdate(ctx_.get(), data.data(), data.size()); }

Sha1Digest Sha1Hasher::finish() {
    Sha1Digest out{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx_.get(), out.data(), &size);
    return out;
}

std::string Sha1Hasher::finish_hex() { return to_hex(finish()); }

Result<std::string> sha1_of_file(const std::filesystem::path& path) {
    auto opened = open_regular_file(path);
    // Prefixes the path to give the "{path}: {error}" form the header promises.
    if (!opened) return fail(path.string() + ": " + opened.error());
    const UniqueFd fd = std::move(*opened);
    Sha1Hasher hasher;
    // Each read's bytes go straight to the hasher, so memory stays at this buffer whatever the
    // file's size.
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried; a return of 0 is end of file and ends the
        // loop.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(path.string() + ": " + os_error_text(errno));
        if (n == 0) break;
        hasher.update({buffer, static_cast<std::size_t>(n)});
    }
    return hasher.finish_hex();
}

}  // namespace kelo
