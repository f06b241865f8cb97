#include "accounts/profiles/profile_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>

#include "accounts/profiles/profile_key.h"
#include "accounts/profiles/store_key.h"
#include "base/atomic_file.h"
#include "base/base64.h"
#include "base/json.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/os_error.h"
#include "base/unique_fd.h"
#include "base/unreadable_file.h"
#include "base/utf8.h"
#include "base/whole_file.h"
#include "core/data_layout.h"

namespace kelo::accounts {
namespace {

Result<std::vector<Profile>> decode_store(std::string_view key, std::string_view file_text) {
    auto plain = decrypt_store_text(key, file_text);
    if (!plain) return fail(plain.error());
    if (!is_valid_utf8(*plain)) return fail("the store is not UTF-8");
    return parse_profiles_plain_text(*plain);
}

struct Decoded {
    std::vector<Profile> profiles;
    std::string key;
};

std::optional<Decoded> decode_with(const std::vector<std::string>& keys, std::string_view file_text) {
    for (const auto& key : keys)
        if (auto profiles = decode_store(key, file_text)) return Decoded{std::move(*profiles), key};
    return std::nullopt;
}

// Whether some key could read the text: base64 of whole cipher blocks. Any other text is
// damaged whatever the key, and is kept aside without a word.
bool could_be_a_store(std::string_view file_text) {
    auto bytes = base64_decode(file_text);
    return bytes && !bytes->empty() && bytes->size() % 16 == 0;
}

// The same from the file's size alone: padded base64 of whole blocks, within the limit.
bool size_could_be_a_store(off_t size) {
    if (size <= 0 || static_cast<std::uint64_t>(size) > kStoreSizeLimit || size % 4 != 0) return false;
    const auto most = static_cast<std::uint64_t>(size) / 4 * 3;  // the decoded length, less 0 to 2 bytes
    return most / 16 * 16 + 2 >= most;
}

// `later`'s profiles replace those of `list` with the same id, in place; the others follow.
void merge_by_id(std::vector<Profile>& list, std::vector<Profile> later) {
    for (auto& profile : later) {
        auto same = std::find_if(list.begin(), list.end(), [&](const Profile& p) { return p.id == profile.id; });
        if (same != list.end()) *same = std::move(profile);
        else list.push_back(std::move(profile));
    }
}

std::string unreadable_profiles_text(const std::optional<std::string>& cause) {
    return "Algunos perfiles no se pueden leer ahora: " +
           cause.value_or("la clave con que se guardaron no está disponible") +
           ". Se conservan y volverán cuando su clave esté disponible.";
}

std::vector<std::string> ids_of(const std::vector<Profile>& profiles) {
    std::vector<std::string> ids;
    for (const auto& profile : profiles) ids.push_back(profile.id);
    return ids;
}

// The ids of `before` that `after` no longer has.
std::vector<std::string> removed_ids(const std::vector<std::string>& before, const std::vector<Profile>& after) {
    std::set<std::string> left;
    for (const auto& profile : after) left.insert(profile.id);
    std::vector<std::string> removed;
    for (const auto& id : before)
        if (!left.contains(id) && std::find(removed.begin(), removed.end(), id) == removed.end())
            removed.push_back(id);
    return removed;
}

// The profiles removed by a change are recorded against every copy kept aside before the
// list that lacks them is written: none of them comes back from those copies.
Result<void> record_removals(const std::filesystem::path& path, const std::vector<std::string>& ids) {
    const auto copies = kept_aside(path);
    if (ids.empty() || copies.empty()) return success();
    auto removed = read_removed_profiles(path);
    if (!removed) return fail("No se pudo guardar qué perfiles se quitaron: " + removed.error());
    removed->keep_only(copies);
    removed->add(copies, ids);
    auto written = write_removed_profiles(path, *removed);
    if (!written) return fail("No se pudo guardar qué perfiles se quitaron: " + written.error());
    return success();
}

// Writes the list under the key a save uses (made when there is none), moving a store that
// waits for its key aside first (to `set_aside`, when given); the key text used.
Result<std::string> write_store(const std::filesystem::path& path, const std::vector<Profile>& profiles,
                                platform::CredentialStore& credentials, bool store_waits, std::int64_t unix_seconds,
                                const std::vector<std::string>& removed,
                                std::optional<std::filesystem::path>* set_aside = nullptr) {
    std::error_code ignored;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    const std::string plain = profiles_plain_text(profiles);
    KELO_TRY_ASSIGN(auto key, get_or_create_profile_key(path, credentials));
    // A store the read would refuse as too large is never written: its profiles would be lost.
    const std::string text = encrypt_store_text(key, plain);
    if (text.size() > kStoreSizeLimit) return fail("Los perfiles ocuparían más de 64 MiB");
    if (store_waits) {
        auto aside = move_aside(path, unix_seconds);
        if (!aside) return fail("No se pudo apartar el archivo de perfiles ilegible: " + aside.error());
        if (set_aside) *set_aside = std::move(*aside);
    }
    KELO_TRY(record_removals(path, removed));
    KELO_TRY(write_file_atomically(path, text, 0600));
    return key;
}

// What is wrong with a store file that cannot be read, for the player: the file's name and
// the fault in plain words. `raw` is the system's text, for a fault without words of its own.
std::string why_unreadable(const std::filesystem::path& path, const std::string& raw) {
    const std::string name = path.filename().string();
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return name + " es una carpeta, no un archivo";
        if (S_ISLNK(info.st_mode)) return name + " es un enlace, y los enlaces no se siguen";
        if (S_ISFIFO(info.st_mode)) return name + " es una tubería con nombre (FIFO), no un archivo";
        if (S_ISSOCK(info.st_mode)) return name + " es un socket, no un archivo";
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return name + " es un dispositivo, no un archivo";
        const UniqueFd probe{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY)};
        if (!probe && (errno == EACCES || errno == EPERM)) return "no se puede leer " + name + " (permiso denegado)";
    }
    return "no se puede leer " + name + " (" + raw + ")";
}

// The store file's text; none for a file too large to be a store.
Result<std::optional<std::string>> store_text(const std::filesystem::path& path) {
    auto fd = open_regular_file(path);
    if (!fd) return fail(fd.error());
    struct stat info {};
    if (::fstat(fd->get(), &info) != 0) return fail(os_error_text(errno));
    if (static_cast<std::uint64_t>(info.st_size) > kStoreSizeLimit) return std::optional<std::string>{};
    auto text = read_open_file(fd->get(), kStoreSizeLimit);
    if (!text) return fail(text.error());
    return std::optional<std::string>{std::move(*text)};
}

}  // namespace

std::string profiles_plain_text(const std::vector<Profile>& profiles) {
    Json list = Json::array();
    for (const auto& profile : profiles) list.push_back(stored_profile_json(profile));
    return write_json_pretty(list);
}

Result<std::vector<Profile>> parse_profiles_plain_text(std::string_view text) {
    return read_json<std::vector<Profile>>(text);
}

Result<ProfileRead> read_profile_store(const std::filesystem::path& path, platform::CredentialStore& credentials,
                                       std::int64_t unix_seconds, KeptCopies& seen) {
    std::error_code ec;
    const bool store_exists =
        std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
    const auto kept = kept_aside(path);
    if (!store_exists && kept.empty()) return ProfileRead{};
    const KeysAtHand keys = profile_keys_at_hand(path, credentials);
    const auto texts = keys.texts();
    std::optional<std::string> cause = keys.missing;
    ProfileRead read;
    bool unread = false;
    bool file_key_read = false;
    std::optional<std::string> store_key;
    if (store_exists) {
        auto text = store_text(path);
        if (!text) return fail("No se pudo leer el archivo de perfiles: " + why_unreadable(path, text.error()));
        auto decoded = *text ? decode_with(texts, **text) : std::nullopt;
        if (decoded) {
            read.profiles = std::move(decoded->profiles);
            store_key = decoded->key;
            file_key_read = decoded->key != keys.stored;
        } else if (*text && could_be_a_store(**text) && keys.missing) {
            read.store_waits = true;
        } else {
            // No key reads it, or none could: kept aside once, and never read in full again,
            // neither by this read nor by a later one of this start with the same keys.
            auto aside = move_aside(path, unix_seconds);
            if (!aside) return fail("No se pudo apartar el archivo de perfiles ilegible: " + aside.error());
            unread = *text && could_be_a_store(**text);
            struct stat file {};
            if (::lstat(aside->c_str(), &file) == 0) {
                if (unread) seen.tried(*aside, file, texts);
                else seen.never_a_store(*aside, file);
            }
        }
    }
    std::vector<Profile> recovered;
    std::vector<std::filesystem::path> recovered_files;
    // Nothing comes back from a copy while what was removed since it was kept is unknown.
    auto removed = read_removed_profiles(path);
    if (!removed && !kept.empty()) {
        unread = true;
        cause = cause.value_or(removed.error());
    }
    for (const auto& copy : removed ? kept : std::vector<std::filesystem::path>{}) {
        struct stat file {};
        if (::lstat(copy.c_str(), &file) != 0 || seen.is_never_a_store(copy, file)) continue;
        if (!size_could_be_a_store(file.st_size)) {
            seen.never_a_store(copy, file);
            continue;
        }
        const auto untried = seen.untried(copy, file, texts);
        if (untried.empty()) {
            unread = true;
            continue;
        }
        auto text = read_whole_file(copy, {.size_limit = kStoreSizeLimit, .follow_link = false});
        if (text && !could_be_a_store(*text)) {
            seen.never_a_store(copy, file);
            continue;
        }
        auto decoded = text ? decode_with(untried, *text) : std::nullopt;
        if (!decoded) {
            if (text) seen.tried(copy, file, untried);
            unread = true;
            continue;
        }
        std::erase_if(decoded->profiles, [&](const Profile& p) { return removed->removed_from(copy, p.id); });
        merge_by_id(recovered, std::move(decoded->profiles));
        recovered_files.push_back(copy);
        file_key_read = file_key_read || decoded->key != keys.stored;
    }
    if (!recovered_files.empty()) {
        merge_by_id(recovered, std::move(read.profiles));
        read.profiles = std::move(recovered);
    }
    const bool under_another_key = keys.stored && store_key && *store_key != *keys.stored;
    if (!recovered_files.empty() || under_another_key) {
        // The list goes under the key a save uses now, and what it came from goes.
        std::optional<std::filesystem::path> waited;
        if (auto saved = write_store(path, read.profiles, credentials, read.store_waits, unix_seconds, {}, &waited)) {
            // A store that waited for its key is now a copy kept aside that no key at hand reads.
            struct stat file {};
            if (waited && ::lstat(waited->c_str(), &file) == 0) seen.tried(*waited, file, texts);
            unread = unread || read.store_waits;
            read.store_waits = false;
            std::error_code ignored;
            for (const auto& copy : recovered_files) {
                std::filesystem::remove(copy, ignored);
                seen.forget(copy);
            }
            if (!recovered_files.empty()) {
                removed->keep_only(kept_aside(path));
                (void)write_removed_profiles(path, *removed);
            }
            if (file_key_read && keys.stored && *saved == *keys.stored)
                remove_key_file_once_stored(path, *keys.stored, credentials);
            else if (!keys.stored) read.unsettled_key = *saved;
        } else {
            read.merged_unsaved = std::move(recovered_files);
        }
    } else if (store_key && (!keys.stored || keys.file == store_key)) {
        read.unsettled_key = *store_key;
    }
    if (read.store_waits || unread) read.notice = unreadable_profiles_text(cause);
    return read;
}

ProfileStore::ProfileStore(std::filesystem::path path, platform::CredentialStore& credentials,
                           runtime::UnixClock clock)
    : path_(std::move(path)),
      credentials_(credentials),
      clock_(std::move(clock)),
      lock_(core::DataLayout(path_.parent_path()).profiles_lock(), std::string(kProfilesBusy)) {}

Result<std::vector<Profile>> ProfileStore::load() {
    KELO_TRY_ASSIGN(auto read, this->read());
    return std::move(read.profiles);
}

Result<ProfileRead> ProfileStore::read() {
    auto answers = KeyringAnswers::ask(credentials_);
    auto loaded = lock_.exclusive([&] { return read_and_note(answers); });
    if (!loaded && lock_.is_busy(loaded.error())) return fail(loaded.error());
    if (!loaded) return ProfileRead{{}, false, loaded.error()};
    settle(answers, loaded->unsettled_key);
    return loaded;
}

Result<void> ProfileStore::update(const ProfileChange& change) {
    auto answers = KeyringAnswers::ask(credentials_);
    std::optional<std::string> unsettled;
    auto saved = lock_.exclusive([&]() -> Result<void> {
        KELO_TRY_ASSIGN(auto read, read_and_note(answers));
        unsettled = read.unsettled_key;
        const auto ids_read = ids_of(read.profiles);
        KELO_TRY(change(read.profiles));
        KELO_TRY_ASSIGN(auto key, write_store(path_, read.profiles, answers, read.store_waits, clock_(),
                                              removed_ids(ids_read, read.profiles)));
        unsettled = std::move(key);
        return success();
    });
    settle(answers, unsettled);
    return saved;
}

void ProfileStore::settle(const KeyringAnswers& answers, const std::optional<std::string>& key) {
    if (!key || !(answers.holds_no_key() || answers.holds(*key))) return;
    // Not waited for: a key file left while another holds the lock goes with a later step.
    settle_key_file(path_, *key, credentials_, [this](const std::function<void()>& work) {
        (void)lock_.exclusive(
            [&]() -> Result<void> {
                work();
                return success();
            },
            std::chrono::milliseconds{0});
    });
}

Result<ProfileRead> ProfileStore::read_and_note(KeyringAnswers& answers) {
    auto read = read_profile_store(path_, answers, clock_(), seen_);
    if (!read) note({ProfileNotice::Kind::unopenable, read.error()});
    else if (read->notice) note({ProfileNotice::Kind::unreadable, *read->notice});
    return read;
}

void ProfileStore::note(ProfileNotice notice) {
    std::lock_guard lock(notice_mutex_);
    if (!notice_given_) pending_notice_ = std::move(notice);
}

std::optional<ProfileNotice> ProfileStore::take_notice() {
    std::lock_guard lock(notice_mutex_);
    if (notice_given_ || !pending_notice_) return std::nullopt;
    notice_given_ = true;
    return std::exchange(pending_notice_, std::nullopt);
}

Result<std::vector<Profile>> ProfileStore::discard_unreadable() {
    auto answers = KeyringAnswers::ask(credentials_);
    return lock_.exclusive([&]() -> Result<std::vector<Profile>> {
        KELO_TRY_ASSIGN(auto read, read_and_note(answers));
        std::error_code ec;
        if (read.store_waits && !std::filesystem::remove(path_, ec) && ec)
            return fail("No se pudo descartar el archivo de perfiles: " + os_error_text(ec));
        std::vector<std::filesystem::path> left;
        for (const auto& copy : kept_aside(path_)) {
            // Read, but its profiles are saved nowhere else yet: they come in with a later save.
            if (std::find(read.merged_unsaved.begin(), read.merged_unsaved.end(), copy) !=
                read.merged_unsaved.end()) {
                left.push_back(copy);
                continue;
            }
            if (!std::filesystem::remove(copy, ec) && ec)
                return fail("No se pudo descartar " + copy.filename().string() + ": " + os_error_text(ec));
        }
        seen_.forget_all();
        // The record goes with the copies, whatever is there in its place (a folder too); what
        // the copies left need of it stays.
        const auto record = removed_profiles_path(path_);
        if (left.empty()) {
            std::filesystem::remove_all(record, ec);
            if (ec) return fail("No se pudo descartar " + record.filename().string() + ": " + os_error_text(ec));
        } else if (auto removed = read_removed_profiles(path_)) {
            removed->keep_only(left);
            (void)write_removed_profiles(path_, *removed);  // an entry too many names a copy that is gone
        }
        return std::move(read.profiles);
    });
}

}  // namespace kelo::accounts
