/*
 * Converts the account-service user to and from JSON, and keeps it in a cache file under the data
 * folder. The load and save functions both locate that file through account_cache_path, so for the
 * same data_dir they use the same file. The record descriptions drive the generic to_json and
 * read_json, which the save and load paths rely on.
 */
#include "accounts/kelo/kelo_user.h"

#include "accounts/kelo/file_text.h"
#include "base/atomic_file.h"
#include "base/json.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "core/data_layout.h"

namespace kelo::accounts::kelo {

// Reading fails when id or username is absent; a missing avatar stays empty and a missing provider
// keeps the member's default.
void describe_json(JsonRecord<KeloUser>& r) {
    r.name("KeloUser")
        .required("id", &KeloUser::id)
        .required("username", &KeloUser::username)
        .optional("avatar", &KeloUser::avatar)
        .optional("provider", &KeloUser::provider);
}

void describe_json(JsonRecord<MeResponse>& r) {
    r.name("MeResponse")
        .required("id", &MeResponse::id)
        .required("username", &MeResponse::username)
        .optional("avatar", &MeResponse::avatar)
        .optional("provider", &MeResponse::provider);
}

Json serialize_kelo_user(const KeloUser& user) { return to_json(user); }

std::filesystem::path account_cache_path(const std::filesystem::path& data_dir) {
    return core::DataLayout(data_dir).kelo_account();
}

std::optional<KeloUser> load_cached_user(const std::filesystem::path& data_dir) {
    auto text = read_file_text(account_cache_path(data_dir));
    // A missing file and malformed JSON both give none, so a corrupt cache behaves like no cache
    // at all.
    if (!text) return std::nullopt;
    auto user = read_json<KeloUser>(*text);
    if (!user) return std::nullopt;
    return std::move(*user);
}

Result<void> save_cached_user(const std::filesystem::path& data_dir, const KeloUser& user) {
    const auto path = account_cache_path(data_dir);
    // A failure to create the folder is not reported here; the write that follows then fails, and
    // that error is the one returned.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    // Readable by its owner only.
    return write_file_atomically(path, write_json_pretty(serialize_kelo_user(user)), 0600);
}

}  // namespace kelo::accounts::kelo
