#include "accounts/profiles/profile_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <iostream>

#include "base/atomic_file.h"
#include "base/os_error.h"
#include "base/uuid.h"
#include "base/whole_file.h"
#include "core/data_layout.h"

namespace kelo::accounts {
namespace {

using platform::CredentialStatus;

// Why a credential store's key cannot be had, in the words of the launcher's messages.
std::string credential_cause(CredentialStatus status) {
    switch (status) {
        case CredentialStatus::unavailable: return "el llavero del sistema no responde";
        case CredentialStatus::locked: return "el llavero del sistema está bloqueado";
        default: return "el llavero del sistema respondió con un error";
    }
}

std::string unreadable_key_text(const std::string& cause) {
    return "No se pudo leer la clave de los perfiles: " + cause;
}

// A key text is 72 characters; a key file far larger is no key of this launcher's.
constexpr std::uint64_t kKeyFileLimit = 64 * 1024;

// The whole file, which must be a regular file of this user; a link is not followed, and a
// FIFO or a device is refused without waiting on it.
Result<std::string> read_key_file(const std::filesystem::path& path) {
    auto fd = open_regular_file(path, false);
    if (!fd) return fail(unreadable_key_text(fd.error()));
    struct stat info {};
    if (::fstat(fd->get(), &info) != 0) return fail(unreadable_key_text(os_error_text(errno)));
    if (info.st_uid != ::geteuid()) return fail(unreadable_key_text(path.string() + " belongs to another user"));
    auto text = read_open_file(fd->get(), kKeyFileLimit);
    if (!text) return fail(unreadable_key_text(text.error()));
    return text;
}

bool something_at(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// An existing key file is read and never replaced; a missing one is made once: of two starts
// making it at the same moment, the second reads the first one's key.
Result<std::string> key_from_file(const std::filesystem::path& store_path) {
    const auto path = key_file_path(store_path);
    if (something_at(path)) return read_key_file(path);
    if (errno != ENOENT) return fail(unreadable_key_text(os_error_text(errno)));
    std::string key = new_key_text();
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    auto made = write_new_file(path, key, 0600);
    if (!made) return fail("No se pudo guardar la clave de los perfiles: " + made.error());
    if (!*made) return read_key_file(path);
    return key;
}

}  // namespace

std::string new_key_text() { return uuid_hyphenated(uuid_v4()) + uuid_hyphenated(uuid_v4()); }

std::filesystem::path key_file_path(const std::filesystem::path& store_path) {
    return core::DataLayout(store_path.parent_path()).profiles_key();
}

Result<std::string> get_or_create_profile_key(const std::filesystem::path& store_path,
                                              platform::CredentialStore& credentials) {
    // A locked credential store: the key file where there is one, or where no store may be
    // under the credential store's key yet; the key moves into the credential store once it
    // reads the store there.
    const auto when_locked = [&]() -> Result<std::string> {
        if (something_at(key_file_path(store_path)) || !something_at(store_path)) return key_from_file(store_path);
        return fail(unreadable_key_text(credential_cause(CredentialStatus::locked)));
    };
    auto current = credentials.get(kKeyService, kKeyAccount);
    switch (current.status) {
        case CredentialStatus::ok: return current.secret;
        case CredentialStatus::unavailable: return key_from_file(store_path);
        case CredentialStatus::locked: return when_locked();
        case CredentialStatus::failed: return fail(unreadable_key_text(current.error));
        case CredentialStatus::not_found: break;
    }
    auto legacy = credentials.get(kLegacyKeyService, kKeyAccount);
    switch (legacy.status) {
        case CredentialStatus::ok:
            (void)credentials.set(kKeyService, kKeyAccount, legacy.secret);
            return legacy.secret;
        case CredentialStatus::unavailable: return key_from_file(store_path);
        case CredentialStatus::locked: return when_locked();
        case CredentialStatus::failed: return fail(unreadable_key_text(legacy.error));
        case CredentialStatus::not_found: break;
    }
    // A key file kept while there was no credential store to hold the key is the store's key.
    if (something_at(key_file_path(store_path))) return key_from_file(store_path);
    std::string key = new_key_text();
    if (credentials.set(kKeyService, kKeyAccount, key).status == CredentialStatus::ok) return key;
    return key_from_file(store_path);
}

std::vector<std::string> KeysAtHand::texts() const {
    std::vector<std::string> texts;
    if (stored) texts.push_back(*stored);
    if (file && file != stored) texts.push_back(*file);
    return texts;
}

KeysAtHand profile_keys_at_hand(const std::filesystem::path& store_path, platform::CredentialStore& credentials) {
    KeysAtHand keys;
    const auto unreachable = [&](const platform::CredentialResult& answer) {
        keys.missing = credential_cause(answer.status);
        // The credential store's own words, for whoever looks into why.
        if (answer.status == CredentialStatus::failed)
            std::cerr << "[SECURITY] the credential store answered: " << answer.error << "\n";
    };
    auto current = credentials.get(kKeyService, kKeyAccount);
    if (current.status == CredentialStatus::ok) {
        keys.stored = current.secret;
    } else if (current.status != CredentialStatus::not_found) {
        unreachable(current);
    } else if (auto legacy = credentials.get(kLegacyKeyService, kKeyAccount); legacy.status == CredentialStatus::ok) {
        (void)credentials.set(kKeyService, kKeyAccount, legacy.secret);
        keys.stored = legacy.secret;
    } else if (legacy.status != CredentialStatus::not_found) {
        unreachable(legacy);
    }
    const auto path = key_file_path(store_path);
    if (!something_at(path)) return keys;
    if (auto file = read_key_file(path)) keys.file = std::move(*file);
    else if (!keys.missing) keys.missing = "no se puede leer " + path.filename().string();
    return keys;
}

void remove_key_file_once_stored(const std::filesystem::path& store_path, std::string_view stored,
                                 platform::CredentialStore& credentials) {
    const auto path = key_file_path(store_path);
    if (!something_at(path)) return;
    auto kept = credentials.get(kKeyService, kKeyAccount);
    if (kept.status != CredentialStatus::ok || kept.secret != stored) return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

KeyringAnswers KeyringAnswers::ask(platform::CredentialStore& credentials) {
    KeyringAnswers answers;
    answers.current_ = credentials.get(kKeyService, kKeyAccount);
    if (answers.current_.status != CredentialStatus::not_found) return answers;
    answers.legacy_ = credentials.get(kLegacyKeyService, kKeyAccount);
    if (answers.legacy_.status == CredentialStatus::ok) {
        (void)credentials.set(kKeyService, kKeyAccount, answers.legacy_.secret);
        answers.current_ = answers.legacy_;
    }
    return answers;
}

platform::CredentialResult KeyringAnswers::get(std::string_view service, std::string_view account) {
    if (account == kKeyAccount && service == kKeyService) return current_;
    if (account == kKeyAccount && service == kLegacyKeyService) return legacy_;
    return {CredentialStatus::unavailable, {}, "not asked before the profile lock"};
}

platform::CredentialResult KeyringAnswers::set(std::string_view, std::string_view, std::string_view) {
    return {CredentialStatus::unavailable, {}, "no entry is made under the profile lock"};
}

platform::CredentialResult KeyringAnswers::remove(std::string_view, std::string_view) {
    return {CredentialStatus::unavailable, {}, "no entry is removed under the profile lock"};
}

void settle_key_file(const std::filesystem::path& store_path, std::string_view key,
                     platform::CredentialStore& credentials,
                     const std::function<void(const std::function<void()>&)>& locked) {
    const auto path = key_file_path(store_path);
    if (!something_at(path)) return;
    auto file_key = read_key_file(path);
    if (!file_key || *file_key != key) return;
    auto kept = credentials.get(kKeyService, kKeyAccount);
    if (kept.status == CredentialStatus::not_found) {
        if (credentials.set(kKeyService, kKeyAccount, key).status != CredentialStatus::ok) return;
        kept = credentials.get(kKeyService, kKeyAccount);
    }
    // The file goes only once the credential store gives the text back, and only while it
    // still holds that text.
    if (kept.status != CredentialStatus::ok || kept.secret != key) return;
    locked([&] {
        auto still = read_key_file(path);
        if (!still || *still != key) return;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    });
}

}  // namespace kelo::accounts
