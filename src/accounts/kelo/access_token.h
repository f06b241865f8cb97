// The account service's bearer token: in the credential store (service "kelo-launcher",
// account "kelo-access-token"), copied once from the earlier brand's entry, and in
// `kelo.token` in the data folder only when the credential store cannot take it. The file is
// the user's alone (0600, never through a link); the token is never logged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/credential_store.h"

namespace kelo::accounts::kelo {

inline constexpr std::string_view kTokenService = "kelo-launcher";
inline constexpr std::string_view kLegacyTokenService = "vorn-launcher";
inline constexpr std::string_view kTokenAccount = "kelo-access-token";

std::filesystem::path token_file_path(const std::filesystem::path& data_dir);

// The current entry, else the legacy entry (copied into the current one), both untrimmed;
// else the file's text trimmed of white space. Empty texts count as none.
std::optional<std::string> load_access_token(platform::CredentialStore& credentials,
                                             const std::filesystem::path& data_dir);

// The credential store, deleting the file; the file when the store fails (its write error is
// the failure).
Result<void> store_access_token(platform::CredentialStore& credentials, const std::filesystem::path& data_dir,
                                std::string_view token);

// Removes the current and the legacy entry and the file; every failure is ignored.
void clear_access_token(platform::CredentialStore& credentials, const std::filesystem::path& data_dir);

}  // namespace kelo::accounts::kelo
