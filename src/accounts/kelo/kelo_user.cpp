#include "accounts/kelo/kelo_user.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "accounts/kelo/file_text.h"
#include "base/json.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/os_error.h"
#include "core/data_layout.h"
#include "platform/unique_fd.h"

namespace kelo::accounts::kelo {
namespace {

Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(os_error_text(errno));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return success();
}

}  // namespace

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
    if (!text) return std::nullopt;
    auto user = read_json<KeloUser>(*text);
    if (!user) return std::nullopt;
    return std::move(*user);
}

Result<void> save_cached_user(const std::filesystem::path& data_dir, const KeloUser& user) {
    const auto path = account_cache_path(data_dir);
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::string temporary = path.string() + ".tmp-XXXXXX";
    platform::UniqueFd fd{::mkstemp(temporary.data())};
    if (!fd) return fail(os_error_text(errno));
    auto written = write_all(fd.get(), write_json_pretty(serialize_kelo_user(user)));
    if (written && ::fsync(fd.get()) != 0) written = fail(os_error_text(errno));
    fd.reset();
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) written = fail(os_error_text(errno));
    if (!written) std::filesystem::remove(temporary, ignored);
    return written;
}

}  // namespace kelo::accounts::kelo
