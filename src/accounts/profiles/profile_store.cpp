#include "accounts/profiles/profile_store.h"

#include <algorithm>
#include <optional>

#include "accounts/profiles/profile_key.h"
#include "accounts/profiles/store_key.h"
#include "base/atomic_file.h"
#include "base/base64.h"
#include "base/json.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/os_error.h"
#include "base/unreadable_file.h"
#include "base/utf8.h"
#include "base/whole_file.h"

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

// Writes the list under the key a save uses (made when there is none), moving a store that
// waits for its key aside first; the key text used.
Result<std::string> write_store(const std::filesystem::path& path, const std::vector<Profile>& profiles,
                                platform::CredentialStore& credentials, bool store_waits, std::int64_t unix_seconds) {
    std::error_code ignored;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    const std::string plain = profiles_plain_text(profiles);
    KELO_TRY_ASSIGN(auto key, get_or_create_profile_key(path, credentials));
    if (store_waits) {
        auto aside = move_aside(path, unix_seconds);
        if (!aside) return fail("No se pudo apartar el archivo de perfiles ilegible: " + aside.error());
    }
    KELO_TRY(write_file_atomically(path, encrypt_store_text(key, plain), 0600));
    return key;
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
                                       std::int64_t unix_seconds) {
    std::error_code ec;
    const bool store_exists =
        std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
    const auto kept = kept_aside(path);
    if (!store_exists && kept.empty()) return ProfileRead{};
    const KeysAtHand keys = profile_keys_at_hand(path, credentials);
    const auto texts = keys.texts();
    ProfileRead read;
    bool unread = false;
    bool file_key_read = false;
    std::optional<std::string> store_key;
    if (store_exists) {
        auto text = read_whole_file(path);
        if (!text) return fail("No se pudo leer el archivo de perfiles: " + text.error());
        if (auto decoded = decode_with(texts, *text)) {
            read.profiles = std::move(decoded->profiles);
            store_key = decoded->key;
            file_key_read = decoded->key != keys.stored;
        } else if (keys.missing) {
            read.store_waits = true;
        } else {
            auto aside = move_aside(path, unix_seconds);
            if (!aside) return fail("No se pudo apartar el archivo de perfiles ilegible: " + aside.error());
            unread = could_be_a_store(*text);
        }
    }
    std::vector<Profile> recovered;
    std::vector<std::filesystem::path> recovered_files;
    for (const auto& copy : kept) {
        auto text = read_whole_file(copy);
        auto decoded = text ? decode_with(texts, *text) : std::nullopt;
        if (!decoded) {
            unread = unread || !text || could_be_a_store(*text);
            continue;
        }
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
        if (auto saved = write_store(path, read.profiles, credentials, read.store_waits, unix_seconds)) {
            read.store_waits = false;
            std::error_code ignored;
            for (const auto& copy : recovered_files) std::filesystem::remove(copy, ignored);
            if (file_key_read && keys.stored && *saved == *keys.stored)
                remove_key_file_once_stored(path, *keys.stored, credentials);
        }
    } else if (store_key && !keys.stored) {
        move_key_file_to_credentials(path, *store_key, credentials);
    }
    if (read.store_waits || unread) read.notice = unreadable_profiles_text(keys.missing);
    return read;
}

std::vector<Profile> load_profiles_encrypted(const std::filesystem::path& path,
                                             platform::CredentialStore& credentials, std::int64_t unix_seconds) {
    auto read = read_profile_store(path, credentials, unix_seconds);
    if (!read) return {};
    return std::move(read->profiles);
}

Result<void> save_profiles_encrypted(const std::filesystem::path& path, const std::vector<Profile>& profiles,
                                     platform::CredentialStore& credentials) {
    KELO_TRY(write_store(path, profiles, credentials, false, 0));
    return success();
}

ProfileStore::ProfileStore(std::filesystem::path path, platform::CredentialStore& credentials,
                           runtime::UnixClock clock)
    : path_(std::move(path)),
      credentials_(credentials),
      clock_(std::move(clock)),
      store_([this] { return read_profile_store(path_, credentials_, clock_()); },
             [this](const ProfileRead& read) -> Result<void> {
                 KELO_TRY(write_store(path_, read.profiles, credentials_, read.store_waits, clock_()));
                 return success();
             }) {}

std::vector<Profile> ProfileStore::load() { return read().profiles; }

ProfileRead ProfileStore::read() {
    auto loaded = store_.load();
    if (!loaded) return ProfileRead{{}, false, loaded.error()};
    return std::move(*loaded);
}

Result<void> ProfileStore::update(const ProfileChange& change) {
    return store_.update([&](ProfileRead& read) -> Result<bool> {
        KELO_TRY(change(read.profiles));
        return true;
    });
}

}  // namespace kelo::accounts
