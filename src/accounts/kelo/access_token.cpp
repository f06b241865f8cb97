/*
 * Keeps the bearer token in the credential store, with a private file in the data folder as a
 * fallback. Loading tries the current entry, then the legacy entry, then the file. Storing deletes
 * the file whenever the credential store accepts the token, so only one copy stays.
 */
#include "accounts/kelo/access_token.h"

#include "accounts/kelo/file_text.h"
#include "base/atomic_file.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "core/data_layout.h"

namespace kelo::accounts::kelo {

using platform::CredentialStatus;

std::filesystem::path token_file_path(const std::filesystem::path& data_dir) {
    return core::DataLayout(data_dir).kelo_token();
}

std::optional<std::string> load_access_token(platform::CredentialStore& credentials,
                                             const std::filesystem::path& data_dir) {
    // An entry counts only when its read succeeds and its secret is not empty. Otherwise the loop
    // falls through to the legacy entry, then to the file.
    for (auto service : {kTokenService, kLegacyTokenService}) {
        auto entry = credentials.get(service, kTokenAccount);
        if (entry.status != CredentialStatus::ok || entry.secret.empty()) continue;
        // The result of the copy is ignored. The legacy secret is returned either way, and a
        // failed copy is tried again on the next load.
        if (service == kLegacyTokenService) (void)credentials.set(kTokenService, kTokenAccount, entry.secret);
        return entry.secret;
    }
    auto text = read_file_text(token_file_path(data_dir));
    // A file that cannot be read, or whose text is not valid UTF-8, counts as no token.
    if (!text || !is_valid_utf8(*text)) return std::nullopt;
    const auto token = trim_unicode(*text);
    if (token.empty()) return std::nullopt;
    return std::string(token);
}

Result<void> store_access_token(platform::CredentialStore& credentials, const std::filesystem::path& data_dir,
                                std::string_view token) {
    std::error_code ignored;
    if (credentials.set(kTokenService, kTokenAccount, token).status == CredentialStatus::ok) {
        // Removing the fallback file leaves the store as the only copy; a file that does not exist
        // is not an error.
        std::filesystem::remove(token_file_path(data_dir), ignored);
        return success();
    }
    // The folder may not exist yet. Its creation error is ignored because the write then fails and
    // reports its own error.
    std::filesystem::create_directories(data_dir, ignored);
    return write_file_atomically(token_file_path(data_dir), token, 0600);
}

void clear_access_token(platform::CredentialStore& credentials, const std::filesystem::path& data_dir) {
    (void)credentials.remove(kTokenService, kTokenAccount);
    (void)credentials.remove(kLegacyTokenService, kTokenAccount);
    std::error_code ignored;
    std::filesystem::remove(token_file_path(data_dir), ignored);
}

}  // namespace kelo::accounts::kelo
