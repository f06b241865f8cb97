#include "base/temporary_sibling.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include "base/held_file.h"
#include "base/hex.h"
#include "base/os_error.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kTagDigits = 16;
// Random names hardly ever meet; a few tries cover a planted name or two.
constexpr int kAttempts = 8;

std::string random_tag() {
    std::array<std::uint8_t, kTagDigits / 2> bytes{};
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        const auto fallback = static_cast<std::uint64_t>(::getpid()) ^ reinterpret_cast<std::uintptr_t>(&bytes);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(fallback >> (8 * i));
    }
    return to_hex(bytes);
}

fs::path fresh_name(const fs::path& target) {
    fs::path path = target;
    path += "." + random_tag() + std::string(kSuffix);
    return path;
}

bool is_tag(std::string_view text) {
    if (text.size() != kTagDigits) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The name a temporary file stands in for, or empty.
std::string_view target_name_of(std::string_view entry) {
    const std::size_t fixed = 1 + kTagDigits + kSuffix.size();
    if (entry.size() <= fixed || !entry.ends_with(kSuffix)) return {};
    const std::size_t dot = entry.size() - fixed;
    if (entry[dot] != '.' || !is_tag(entry.substr(dot + 1, kTagDigits))) return {};
    return entry.substr(0, dot);
}

void remove_stale_siblings_of(const fs::path& target, const fs::path& own) {
    const std::string name = target.filename().string();
    std::error_code error;
    for (fs::directory_iterator it(target.parent_path(), error), end; !error && it != end; it.increment(error)) {
        if (it->path() == own || target_name_of(it->path().filename().string()) != name) continue;
        remove_if_unheld(it->path());
    }
}

}  // namespace

Result<TemporarySibling> TemporarySibling::create(const fs::path& target, mode_t mode) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        fs::path path = fresh_name(target);
        UniqueFd fd{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode)};
        if (!fd) {
            if (errno == EEXIST) continue;
            return fail(os_error_text(errno));
        }
        if (auto held = hold_shared(fd.get()); !held) {
            ::unlink(path.c_str());
            return fail(held.error());
        }
        if (!still_named(fd.get(), path)) continue;  // taken for a leftover before the lock
        return TemporarySibling(target, std::move(path), std::move(fd));
    }
    return fail(os_error_text(EEXIST));
}

Result<TemporarySibling> TemporarySibling::link_to(const fs::path& source, const fs::path& target) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        fs::path path = fresh_name(target);
        if (::link(source.c_str(), path.c_str()) != 0) {
            if (errno == EEXIST) continue;
            return fail(os_error_text(errno));
        }
        UniqueFd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
        if (!fd) {
            const int error = errno;
            if (error == ENOENT) continue;
            ::unlink(path.c_str());
            return fail(os_error_text(error));
        }
        if (auto held = hold_shared(fd.get()); !held) {
            ::unlink(path.c_str());
            return fail(held.error());
        }
        if (!still_named(fd.get(), path)) continue;
        return TemporarySibling(target, std::move(path), std::move(fd));
    }
    return fail(os_error_text(EEXIST));
}

TemporarySibling::TemporarySibling(TemporarySibling&& other) noexcept
    : target_(std::move(other.target_)), path_(std::exchange(other.path_, {})), fd_(std::move(other.fd_)) {}

Result<void> TemporarySibling::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return success();
}

Result<void> TemporarySibling::sync() {
    if (::fsync(fd_.get()) != 0) return fail(os_error_text(errno));
    return success();
}

Result<void> TemporarySibling::commit() {
    // The lock lives on in the copy, so the file stays ours up to the rename while a failed
    // close still fails the write.
    UniqueFd lock{::dup(fd_.get())};
    if (!lock) return fail(os_error_text(errno));
    if (::close(fd_.release()) != 0) {
        const int error = errno;
        discard();
        return fail(os_error_text(error));
    }
    remove_stale_siblings_of(target_, path_);
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        discard();
        return fail(os_error_text(error));
    }
    // A rename between two links of one file does nothing and leaves the temporary name.
    if (still_named(lock.get(), path_)) ::unlink(path_.c_str());
    path_.clear();
    return success();
}

void TemporarySibling::discard() {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
    fd_.reset();
}

Result<TemporaryFolder> TemporaryFolder::create(const fs::path& target) {
    remove_stale_siblings_of(target, {});
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        fs::path path = fresh_name(target);
        if (::mkdir(path.c_str(), 0755) != 0) {
            if (errno == EEXIST) continue;
            return fail(os_error_text(errno));
        }
        UniqueFd fd{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW)};
        if (!fd) {
            if (errno == ENOENT) continue;
            const int error = errno;
            ::rmdir(path.c_str());
            return fail(os_error_text(error));
        }
        if (auto held = hold_shared(fd.get()); !held) {
            ::rmdir(path.c_str());
            return fail(held.error());
        }
        if (!still_named(fd.get(), path)) continue;
        return TemporaryFolder(target, std::move(path), std::move(fd));
    }
    return fail(os_error_text(EEXIST));
}

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept
    : target_(std::move(other.target_)), path_(std::exchange(other.path_, {})), fd_(std::move(other.fd_)) {}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

Result<void> TemporaryFolder::commit() {
    if (::rename(path_.c_str(), target_.c_str()) != 0) return fail(os_error_text(errno));
    path_.clear();
    fd_.reset();
    return success();
}

Result<void> copy_file_atomically(const std::filesystem::path& from, const std::filesystem::path& to) {
    KELO_TRY_ASSIGN(auto temporary, TemporarySibling::create(to));
    std::error_code error;
    std::filesystem::copy_file(from, temporary.path(), std::filesystem::copy_options::overwrite_existing, error);
    if (error) return fail(os_error_text(error));
    return temporary.commit();
}

bool is_temporary_sibling_name(std::string_view entry) { return !target_name_of(entry).empty(); }

void remove_stale_temporary_files(const fs::path& folder) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        std::error_code kind_error;
        if (it->is_regular_file(kind_error) && !it->is_symlink(kind_error) &&
            is_temporary_sibling_name(it->path().filename().string()))
            remove_if_unheld(it->path());
    }
}

}  // namespace kelo
