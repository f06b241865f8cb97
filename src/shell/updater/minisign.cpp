/*
 * Parses minisign public-key and signature text into fixed-size fields and checks a file against
 * them with Ed25519 through OpenSSL's EVP interface. The parsers split the text into lines,
 * base64-decode the payload lines and slice them at fixed offsets: two algorithm bytes, eight
 * key-id bytes, then the key or the signature. verify_minisign compares key ids first, then
 * verifies the file signature over either the file's bytes or its BLAKE2b-512 digest, and last the
 * global signature over that file signature followed by the trusted comment. Nothing is kept
 * between calls.
 */
#include "shell/updater/minisign.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "base/base64.h"
#include "base/hex.h"
#include "base/whole_file.h"

namespace kelo::shell::updater {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// Splits on "\n", dropping a "\r" before it and one final empty line.
std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    // The loop stops on empty text, so a trailing newline adds no line: "a\r\nb\n" gives {"a",
    // "b"}, while a blank line inside the text is kept, so "a\n\nb" gives three lines; empty input
    // gives no lines.
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Precondition: `bytes` holds at least N bytes, since exactly N are copied; each caller slices
// from a buffer whose decoded size was checked first (42, 74 or 64 bytes).
template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& out, std::string_view bytes) {
    std::memcpy(out.data(), bytes.data(), N);
}

std::string key_id_text(const KeyId& id) {
    // minisign shows the id as the little-endian number it stores.
    const KeyId reversed{id[7], id[6], id[5], id[4], id[3], id[2], id[1], id[0]};
    std::string text = to_hex(reversed);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Deleters that let unique_ptr free the OpenSSL key and digest context on every return path,
// including the early failures.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Any allocation or initialisation failure returns false, so the caller reports it the same way as
// a signature that does not match.
bool ed25519_verify(const std::array<std::uint8_t, 32>& public_key, const std::array<std::uint8_t, 64>& signature,
                    std::string_view message) {
    std::unique_ptr<EVP_PKEY, PkeyFree> key{
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size())};
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx{EVP_MD_CTX_new()};
    if (!key || !ctx) return false;
    // Ed25519 takes no separate digest, hence the null digest type, and it is verified in one call
    // over the whole message rather than through update calls.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

// A legacy signature covers the bytes themselves, so the package is held whole to check it; a
// package is some tens of MiB (a prehashed signature streams it instead).
constexpr std::uint64_t kLegacySignedLimit = std::uint64_t{256} << 20;

// Reads at most 256 MiB; a larger package or a read error becomes a failure whose text names the
// file.
Result<std::string> read_whole(const std::filesystem::path& file) {
    auto data = read_whole_file(file, {.size_limit = kLegacySignedLimit});
    if (!data) return fail("Cannot read the update package " + file.string() + ": " + data.error());
    return data;
}

// Streams the file through BLAKE2b-512 in 64 KiB chunks, so its size does not matter, and returns
// the raw digest bytes.
Result<std::string> blake2b512_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx{EVP_MD_CTX_new()};
    if (!in) return fail("Cannot read the update package " + file.string());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) != 1)
        return fail("BLAKE2b-512 is not available");
    std::vector<char> buffer(1 << 16);
    // The final read hits end of file with a partial chunk, which is still hashed through gcount
    // before the loop ends; afterwards only badbit counts as a read error, since end of file also
    // sets failbit.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return fail("Cannot read the update package " + file.string());
    // The buffer is sized for the largest digest OpenSSL can produce and then trimmed to the
    // length it reports, 64 bytes for BLAKE2b-512.
    std::string digest(EVP_MAX_MD_SIZE, '\0');
    unsigned length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(digest.data()), &length) != 1)
        return fail("BLAKE2b-512 failed");
    digest.resize(length);
    return digest;
}

}  // namespace

// Accepts either two lines, the first an untrusted comment, or the key line alone; two lines
// without the comment first, or any other count, fail. The decoded key line must be 42 bytes:
// "Ed", an 8-byte key id, then the 32-byte key.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
    auto lines = text_lines(text);
    if (lines.size() == 2 && lines[0].starts_with(untrusted_prefix)) lines.erase(lines.begin());
    if (lines.size() != 1) return fail("The update key is not a minisign public key");
    auto bytes = base64_decode(lines[0]);
    if (!bytes) return fail("The update key is not valid base64");
    if (bytes->size() != 42 || bytes->compare(0, 2, "Ed") != 0)
        return fail("The update key is not a minisign Ed25519 public key");
    MinisignPublicKey key;
    copy_bytes(key.key_id, std::string_view(*bytes).substr(2, 8));
    copy_bytes(key.key, std::string_view(*bytes).substr(10, 32));
    return key;
}

// Two base64 layers: the setting decodes to the file's text, and that text's key line is itself
// base64.
Result<MinisignPublicKey> decode_minisign_public_key(std::string_view base64_text) {
    auto text = base64_decode(base64_text);
    if (!text) return fail("The update key is not valid base64");
    return parse_minisign_public_key(*text);
}

// Expects exactly four lines: an untrusted comment, the base64 signature (74 bytes: 2 algorithm, 8
// key id, 64 signature), the trusted comment line including the space after its colon, and the
// base64 global signature of 64 bytes.
Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
    const auto lines = text_lines(text);
    if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix))
        return fail("The update signature is not a minisign signature");
    auto signature_bytes = base64_decode(lines[1]);
    auto global_bytes = base64_decode(lines[3]);
    if (!signature_bytes || !global_bytes) return fail("The update signature is not valid base64");
    if (signature_bytes->size() != 74 || global_bytes->size() != 64)
        return fail("The update signature has the wrong length");
    MinisignSignature signature;
    const std::string_view algorithm = std::string_view(*signature_bytes).substr(0, 2);
    // "ED" marks a signature over the BLAKE2b-512 digest, "Ed" one over the file's bytes; any
    // other pair is refused.
    if (algorithm == "ED") signature.prehashed = true;
    else if (algorithm != "Ed") return fail("The update signature uses an unknown algorithm");
    copy_bytes(signature.key_id, std::string_view(*signature_bytes).substr(2, 8));
    copy_bytes(signature.signature, std::string_view(*signature_bytes).substr(10, 64));
    // The comment text is kept byte for byte, without the prefix, because the global signature
    // covers exactly these bytes.
    signature.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
    copy_bytes(signature.global_signature, *global_bytes);
    return signature;
}

Result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                             const std::filesystem::path& file) {
    // Key ids are compared before the file is read, so a wrong key is reported with both ids and
    // no I/O.
    if (signature.key_id != key.key_id)
        return fail("The update is signed with key " + key_id_text(signature.key_id) + ", not with key " +
                    key_id_text(key.key_id));
    // For a prehashed signature the signed message is the 64-byte digest; otherwise it is the
    // whole file, read under the 256 MiB limit.
    auto message = signature.prehashed ? blake2b512_of(file) : read_whole(file);
    if (!message) return fail(message.error());
    if (!ed25519_verify(key.key, signature.signature, *message))
        return fail("The update's signature does not match the file");
    // The global signature covers the 64 file-signature bytes immediately followed by the trusted
    // comment text, with nothing in between.
    std::string global(signature.signature.begin(), signature.signature.end());
    global += signature.trusted_comment;
    if (!ed25519_verify(key.key, signature.global_signature, global))
        return fail("The update's trusted comment is not signed");
    return success();
}

}  // namespace kelo::shell::updater
