// Minisign public keys and signatures, and the check of a file against them: the key id,
// the file's signature ("Ed" over the file itself, "ED" over its BLAKE2b-512), then the
// trusted comment's global signature, in that order. Ed25519 and BLAKE2b through libcrypto.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kelo::shell::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = false;  // "ED": the signature is over the file's BLAKE2b-512
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // the text after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};
};

// The text of a public-key file (comment line, key line) or its key line alone.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);
// The build's `pubkey` setting: base64 of the public-key file's text.
Result<MinisignPublicKey> decode_minisign_public_key(std::string_view base64_text);
// The text of a .minisig file: four lines.
Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// Checks the complete file; nothing but reading it. An "Ed" signature is checked over the file
// held whole, so a file of more than 256 MiB fails its read; an "ED" one streams it.
Result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                             const std::filesystem::path& file);

}  // namespace kelo::shell::updater
