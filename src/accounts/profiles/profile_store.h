// The profile store `profiles.json`: the list of profiles as pretty JSON, encrypted (see
// store_key.h) under the key text of profile_key.h, written through a sibling temporary
// file. A store that no key at hand reads is never replaced: it stays where it is while its
// key may come back (a credential store that cannot be reached or is locked), else it is
// moved aside; the copies kept aside are tried again with every key at hand at each read,
// and the profiles of those that read come back into the list.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "accounts/profiles/profile.h"
#include "base/locked_store.h"
#include "base/result.h"
#include "platform/credential_store.h"
#include "runtime/unix_clock.h"

namespace kelo::accounts {

// The file's plain text: the pretty JSON array.
std::string profiles_plain_text(const std::vector<Profile>& profiles);
// An array of profiles, white space around it; any failure fails the whole list.
Result<std::vector<Profile>> parse_profiles_plain_text(std::string_view text);

// What one read of the store found.
struct ProfileRead {
    std::vector<Profile> profiles;
    // The store file stays as it is: no key at hand reads it, and its key may come back. A
    // save moves it aside first.
    bool store_waits = false;
    // For the player, when some profiles cannot be read now.
    std::optional<std::string> notice;
};

// One read of the store. No file (and no copy kept aside) gives the empty list and creates
// no key. The list is the store's, with the profiles of the copies kept aside that a key at
// hand now reads merged in (a later copy's profile replaces an earlier one of the same id,
// the store's own replace them all); the merged list is then saved and those copies
// removed. Fails when the store cannot be read or moved aside.
Result<ProfileRead> read_profile_store(const std::filesystem::path& path, platform::CredentialStore& credentials,
                                       std::int64_t unix_seconds);

// The list, or the empty list for a store that cannot be read.
std::vector<Profile> load_profiles_encrypted(const std::filesystem::path& path,
                                             platform::CredentialStore& credentials, std::int64_t unix_seconds);

// Replaces the whole file (mode 0600). Fails with the system's text, or when no key text
// can be had or kept.
Result<void> save_profiles_encrypted(const std::filesystem::path& path, const std::vector<Profile>& profiles,
                                     platform::CredentialStore& credentials);

using ProfileChange = std::function<Result<void>(std::vector<Profile>&)>;

// The store of one file with the lock that serialises every load-change-save of it. Network
// requests belong before `update`, never inside the change.
class ProfileStore {
public:
    ProfileStore(std::filesystem::path path, platform::CredentialStore& credentials, runtime::UnixClock clock);
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;

    const std::filesystem::path& path() const { return path_; }

    std::vector<Profile> load();
    // The list with the notice of profiles that cannot be read now.
    ProfileRead read();
    // Reads the list, applies `change` and saves the list when the change succeeds. A store
    // that cannot be read and could not be moved aside fails, so it is never overwritten; a
    // store that waits for its key is moved aside by the save.
    Result<void> update(const ProfileChange& change);

private:
    std::filesystem::path path_;
    platform::CredentialStore& credentials_;
    runtime::UnixClock clock_;
    LockedStore<ProfileRead> store_;
};

}  // namespace kelo::accounts
