// The key text of the profile store: kept in the credential store (service "kelo-launcher",
// account "profile-encryption-key"), copied once from the earlier brand's entry, and kept in
// `profiles.key` beside the store only while there is no credential store to hold it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/credential_store.h"

namespace kelo::accounts {

inline constexpr std::string_view kKeyService = "kelo-launcher";
inline constexpr std::string_view kLegacyKeyService = "vorn-launcher";
inline constexpr std::string_view kKeyAccount = "profile-encryption-key";

// Two random UUIDs in their hyphenated form, one after the other: 72 characters.
std::string new_key_text();

std::filesystem::path key_file_path(const std::filesystem::path& store_path);

// The current entry, else the legacy entry (copied into the current one), else an existing
// key file, else a new key text stored in the current entry; the key file when the credential
// store is unavailable or refuses the new text, and when it stays locked while a key file
// exists or no store file does (nothing can be under its key yet). A key file is made once:
// of two makers at the same moment, the second reads the first one's key. Fails, creating
// nothing, when the credential store answers with an error on reading or stays locked over an
// existing store, when an existing key file cannot be read, and when a new key text could be
// kept nowhere. Texts are used exactly as found.
Result<std::string> get_or_create_profile_key(const std::filesystem::path& store_path,
                                              platform::CredentialStore& credentials);

// The key texts a read may try, found without creating one: the credential store's (the
// current entry, else the legacy entry, copied into the current one) and the key file's.
struct KeysAtHand {
    std::optional<std::string> stored;
    std::optional<std::string> file;
    // Why a key that may exist could not be had (a credential store that cannot be reached,
    // is locked or answers with an error; a key file that cannot be read), in Spanish for the
    // player's notice: a store that none of the keys reads may be that key's.
    std::optional<std::string> missing;

    std::vector<std::string> texts() const;
};

KeysAtHand profile_keys_at_hand(const std::filesystem::path& store_path, platform::CredentialStore& credentials);

// Called once everything the key file's key read is saved under `stored`: the file goes when
// the credential store gives `stored` back. Any failure leaves the file as it is.
void remove_key_file_once_stored(const std::filesystem::path& store_path, std::string_view stored,
                                 platform::CredentialStore& credentials);

// The credential store's answers about the profile key, had before the profile store's lock
// is taken: asking may wait on the desktop's unlock prompt (or on a credential store that
// does not answer), and no other process is to wait on that. The steps under the lock ask
// these answers in place of the credential store, which they never call: an entry is not
// made there (set and remove answer `unavailable`, so a new key goes to the key file, which
// settle_key_file moves into the credential store once the lock is let go).
class KeyringAnswers final : public platform::CredentialStore {
public:
    // The current entry, else the legacy entry (copied into the current one).
    static KeyringAnswers ask(platform::CredentialStore& credentials);

    platform::CredentialResult get(std::string_view service, std::string_view account) override;
    platform::CredentialResult set(std::string_view service, std::string_view account,
                                   std::string_view secret) override;
    platform::CredentialResult remove(std::string_view service, std::string_view account) override;

    // The credential store answered and holds no key: a key file's key is to move there.
    bool holds_no_key() const { return current_.status == platform::CredentialStatus::not_found; }
    // The credential store gave this key text.
    bool holds(std::string_view key) const {
        return current_.status == platform::CredentialStatus::ok && current_.secret == key;
    }

private:
    platform::CredentialResult current_;
    platform::CredentialResult legacy_{platform::CredentialStatus::not_found, {}, {}};
};

// Called, outside the store's lock, once `key` has read or written the store while the
// credential store held no key: a key file holding that text moves into the current entry
// when the credential store still has no key text, and the file is removed (through `locked`,
// which runs its work under the store's lock) once the entry gives the text back. Any failure
// leaves the file as it is.
void settle_key_file(const std::filesystem::path& store_path, std::string_view key,
                     platform::CredentialStore& credentials,
                     const std::function<void(const std::function<void()>&)>& locked);

}  // namespace kelo::accounts
