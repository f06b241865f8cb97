// The profile store `profiles.json`: the list of profiles as pretty JSON, encrypted (see
// store_key.h) under the key text of profile_key.h, written through a sibling temporary
// file. A store that no key at hand reads is never replaced: it stays where it is while its
// key may come back (a credential store that cannot be reached or is locked), else it is
// moved aside. The copies kept aside are tried again with the keys at hand, once per start
// and key (kept_copies.h), and the profiles of those that read come back into the list, but
// for those removed since the copy was kept (removed_profiles.h). Neither the store nor a
// copy larger than kStoreSizeLimit is read: such a store is moved aside once. Every read and
// change holds the lock file `profiles.lock` beside the store (base/file_lock.h), so two
// processes over one data folder never lose each other's changes where the file system takes
// locks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/profiles/kept_copies.h"
#include "accounts/profiles/profile.h"
#include "accounts/profiles/profile_key.h"
#include "accounts/profiles/removed_profiles.h"
#include "base/locked_store.h"
#include "base/result.h"
#include "platform/credential_store.h"
#include "runtime/unix_clock.h"

namespace kelo::accounts {

// Far above any real list: a profile is a few KiB, its images at most a few MiB.
inline constexpr std::uint64_t kStoreSizeLimit = std::uint64_t{64} << 20;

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
    // Copies kept aside whose profiles are in the list but were not yet saved with it (the
    // save after the merge failed): they are the only place those profiles are stored.
    std::vector<std::filesystem::path> merged_unsaved = {};
    // The key file's key that read or wrote the store while the credential store held none (or
    // held that same key): it moves there, and the file goes, once the lock is let go.
    std::optional<std::string> unsettled_key = {};
};

// What the player is told of the store, once per start.
struct ProfileNotice {
    enum class Kind {
        unreadable,  // some profiles cannot be read now; they are kept (ProfileRead::notice)
        unopenable,  // the store cannot be opened at all: nothing can be listed or saved
    };
    Kind kind;
    std::string text;
};

// One read of the store. No file (and no copy kept aside) gives the empty list and creates
// no key. The list is the store's, with the profiles of the copies kept aside that a key at
// hand now reads merged in (a later copy's profile replaces an earlier one of the same id,
// the store's own replace them all; a profile removed since the copy was kept stays out); the
// merged list is then saved and those copies removed. `seen` keeps what the reads of this
// start learned of the copies. Fails when the store cannot be read or moved aside.
Result<ProfileRead> read_profile_store(const std::filesystem::path& path, platform::CredentialStore& credentials,
                                       std::int64_t unix_seconds, KeptCopies& seen);

using ProfileChange = std::function<Result<void>(std::vector<Profile>&)>;

// A step that cannot have the store's lock in time fails with this.
inline constexpr std::string_view kProfilesBusy =
    "Otro Kelo Launcher que usa esta misma carpeta de datos tiene ocupados los perfiles; inténtalo de nuevo en "
    "unos segundos";

// The store of one file with the lock that serialises every load-change-save of it. The
// credential store is asked for the key before the lock is taken, never under it; network
// requests belong before `update`, never inside the change. Every step fails with
// kProfilesBusy when the lock is not had within kFileLockWait, and touches nothing then.
class ProfileStore {
public:
    ProfileStore(std::filesystem::path path, platform::CredentialStore& credentials, runtime::UnixClock clock);
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The list (empty when the store cannot be read); fails only when the lock is not had.
    Result<std::vector<Profile>> load();
    // The list with the notice of profiles that cannot be read now (or of a store that cannot
    // be read at all); fails only when the lock is not had.
    Result<ProfileRead> read();
    // Reads the list, applies `change` and saves the list when the change succeeds. A store
    // that cannot be read and could not be moved aside fails, so it is never overwritten; a
    // store that waits for its key is moved aside by the save. The profiles the change
    // removes never come back from a copy kept aside before. A list whose store would pass
    // kStoreSizeLimit is not saved: the update fails with "Los perfiles ocuparían más de 64 MiB".
    Result<void> update(const ProfileChange& change);

    // What a read of this start found to tell (the latest read's, until one is given), once
    // per start: profiles that cannot be read now, or a store that cannot be opened (with the
    // read's failure text); none after that.
    std::optional<ProfileNotice> take_notice();

    // Removes the store that waits for its key and every copy kept aside (their profiles are
    // lost) but those whose profiles the list holds unsaved; the list that is left.
    Result<std::vector<Profile>> discard_unreadable();

private:
    // One read of the store under the lock, its notice noted.
    Result<ProfileRead> read_and_note(KeyringAnswers& answers);
    void note(ProfileNotice notice);
    // Moves the key file's key that a step used into the credential store, after the lock.
    void settle(const KeyringAnswers& answers, const std::optional<std::string>& key);

    std::filesystem::path path_;
    platform::CredentialStore& credentials_;
    runtime::UnixClock clock_;
    KeptCopies seen_;  // under the store's lock
    StoreLock lock_;
    std::mutex notice_mutex_;
    std::optional<ProfileNotice> pending_notice_;
    bool notice_given_ = false;
};

}  // namespace kelo::accounts
