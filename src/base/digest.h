// Message digests through libcrypto. Hex forms are lower-case, as every stored and
// compared hash in the launcher is.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/hex.h"
#include "base/result.h"

struct evp_md_ctx_st;  // libcrypto's EVP_MD_CTX

namespace kelo {

using Md5Digest = std::array<std::uint8_t, 16>;
using Sha1Digest = std::array<std::uint8_t, 20>;
using Sha256Digest = std::array<std::uint8_t, 32>;

Md5Digest md5(std::string_view data);
Sha1Digest sha1(std::string_view data);
Sha256Digest sha256(std::string_view data);

std::string sha1_hex(std::string_view data);
std::string sha256_hex(std::string_view data);

// Incremental SHA-1 for data that arrives in pieces (downloads, large files).
class Sha1Hasher {
public:
    Sha1Hasher();

    void update(std::string_view data);
    Sha1Digest finish();
    std::string finish_hex();

private:
    struct Free {
        void operator()(evp_md_ctx_st* ctx) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> ctx_;
};

// The SHA-1 of a file's content (lower-case hex); fails with "{path}: {system error}".
Result<std::string> sha1_of_file(const std::filesystem::path& path);

}  // namespace kelo
