#include "accounts/kelo/access_token.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/atomic_file.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "platform/unique_fd.h"

namespace kelo::accounts::kelo {
namespace {

using platform::CredentialStatus;

// The whole file when it is a regular file reached without a link.
std::optional<std::string> read_token_file(const std::filesystem::path& path) {
    platform::UniqueFd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (!fd) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace

std::filesystem::path token_file_path(const std::filesystem::path& data_dir) { return data_dir / "kelo.token"; }

std::optional<std::string> load_access_token(platform::CredentialStore& credentials,
                                             const std::filesystem::path& data_dir) {
    for (auto service : {kTokenService, kLegacyTokenService}) {
        auto entry = credentials.get(service, kTokenAccount);
        if (entry.status != CredentialStatus::ok || entry.secret.empty()) continue;
        if (service == kLegacyTokenService) (void)credentials.set(kTokenService, kTokenAccount, entry.secret);
        return entry.secret;
    }
    auto text = read_token_file(token_file_path(data_dir));
    if (!text || !is_valid_utf8(*text)) return std::nullopt;
    const auto token = trim_unicode(*text);
    if (token.empty()) return std::nullopt;
    return std::string(token);
}

Result<void> store_access_token(platform::CredentialStore& credentials, const std::filesystem::path& data_dir,
                                std::string_view token) {
    std::error_code ignored;
    if (credentials.set(kTokenService, kTokenAccount, token).status == CredentialStatus::ok) {
        std::filesystem::remove(token_file_path(data_dir), ignored);
        return success();
    }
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
