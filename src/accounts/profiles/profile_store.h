// The profile store `profiles.json`: the list of profiles as pretty JSON, encrypted (see
// store_key.h) under the key text of profile_key.h, written through a sibling temporary
// file. A store that exists but does not decrypt or parse is moved aside before anything
// can replace it.
#pragma once

#include <filesystem>
#include <functional>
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

// One read of the store. No file gives the empty list and creates no key; a file that does
// not decrypt or parse is moved aside and also gives the empty list. Fails when the key text
// cannot be had, when the file cannot be read, and when it cannot be moved aside.
Result<std::vector<Profile>> read_profile_store(const std::filesystem::path& path,
                                                platform::CredentialStore& credentials, std::int64_t unix_seconds);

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
    // Reads the list, applies `change` and saves the list when the change succeeds. A store
    // that cannot be read and could not be moved aside fails, so it is never overwritten.
    Result<void> update(const ProfileChange& change);

private:
    std::filesystem::path path_;
    platform::CredentialStore& credentials_;
    runtime::UnixClock clock_;
    LockedStore<std::vector<Profile>> store_;
};

}  // namespace kelo::accounts
