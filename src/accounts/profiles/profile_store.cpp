#include "accounts/profiles/profile_store.h"

#include "accounts/profiles/profile_key.h"
#include "accounts/profiles/store_key.h"
#include "base/atomic_file.h"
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

}  // namespace

std::string profiles_plain_text(const std::vector<Profile>& profiles) {
    Json list = Json::array();
    for (const auto& profile : profiles) list.push_back(stored_profile_json(profile));
    return write_json_pretty(list);
}

Result<std::vector<Profile>> parse_profiles_plain_text(std::string_view text) {
    return read_json<std::vector<Profile>>(text);
}

Result<std::vector<Profile>> read_profile_store(const std::filesystem::path& path,
                                                platform::CredentialStore& credentials, std::int64_t unix_seconds) {
    std::error_code ec;
    auto status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return std::vector<Profile>{};
    auto text = read_whole_file(path);
    if (!text) return fail("No se pudo leer el archivo de perfiles: " + text.error());
    auto key = get_or_create_profile_key(path, credentials);
    if (!key) return fail(key.error());
    auto profiles = decode_store(*key, *text);
    if (profiles) {
        move_key_file_to_credentials(path, *key, credentials);
        return profiles;
    }
    auto aside = move_aside(path, unix_seconds);
    if (!aside) return fail("No se pudo apartar el archivo de perfiles ilegible: " + aside.error());
    return std::vector<Profile>{};
}

std::vector<Profile> load_profiles_encrypted(const std::filesystem::path& path,
                                             platform::CredentialStore& credentials, std::int64_t unix_seconds) {
    auto profiles = read_profile_store(path, credentials, unix_seconds);
    if (!profiles) return {};
    return std::move(*profiles);
}

Result<void> save_profiles_encrypted(const std::filesystem::path& path, const std::vector<Profile>& profiles,
                                     platform::CredentialStore& credentials) {
    std::error_code ignored;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    const std::string plain = profiles_plain_text(profiles);
    auto key = get_or_create_profile_key(path, credentials);
    if (!key) return fail(key.error());
    return write_file_atomically(path, encrypt_store_text(*key, plain), 0600);
}

ProfileStore::ProfileStore(std::filesystem::path path, platform::CredentialStore& credentials,
                           runtime::UnixClock clock)
    : path_(std::move(path)),
      credentials_(credentials),
      clock_(std::move(clock)),
      store_([this] { return read_profile_store(path_, credentials_, clock_()); },
             [this](const std::vector<Profile>& profiles) {
                 return save_profiles_encrypted(path_, profiles, credentials_);
             }) {}

std::vector<Profile> ProfileStore::load() {
    auto profiles = store_.load();
    return profiles ? std::move(*profiles) : std::vector<Profile>{};
}

Result<void> ProfileStore::update(const ProfileChange& change) {
    return store_.update([&](std::vector<Profile>& profiles) -> Result<bool> {
        KELO_TRY(change(profiles));
        return true;
    });
}

}  // namespace kelo::accounts
