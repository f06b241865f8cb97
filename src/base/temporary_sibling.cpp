/*
 * Creates a temporary file or folder beside a target under a random name and puts it in place: a
 * file by a replacing rename or by a link that never replaces, a folder by a rename. Each creation
 * hands make_held_entry a callback answering 0, kNameTaken or an error number. Before a commit,
 * the leftovers standing in for the same target name are removed, with StaleSiblings caching each
 * folder's listing across commits.
 */
#include "base/temporary_sibling.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "base/held_file.h"
#include "base/os_error.h"
#include "base/random_tag.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kTagDigits = 16;
// Random names hardly ever meet; a few tries cover a planted name or two.
constexpr int kAttempts = 8;

fs::path fresh_name(const fs::path& target) {
    fs::path path = target;
    path += "." + random_tag(kTagDigits) + std::string(kSuffix);
    return path;
}

Result<HeldEntry> make_sibling(const fs::path& target, const MakeEntry& make) {
    HeldEntry made = make_held_entry([&] { return fresh_name(target); }, make, kAttempts);
    if (!made.fd) return fail(os_error_text(made.error));
    return made;
}

// The name a temporary file stands in for, or empty.
std::string_view target_name_of(std::string_view entry) {
    // The fixed tail is the dot, 16 digits and ".tmp", 21 bytes: "a.json." plus 16 digits plus
    // ".tmp" is 27 bytes, so dot is 6 and the name is "a.json"; 21 bytes or fewer leave no name.
    const std::size_t fixed = 1 + kTagDigits + kSuffix.size();
    if (entry.size() <= fixed || !entry.ends_with(kSuffix)) return {};
    const std::size_t dot = entry.size() - fixed;
    if (entry[dot] != '.' || !is_random_tag(entry.substr(dot + 1, kTagDigits), kTagDigits)) return {};
    return entry.substr(0, dot);
}

// Opens what was just made at `path`; `undo` removes it when that fails for another reason
// than its being gone already.
int open_made(const fs::path& path, int flags, UniqueFd& fd, int (*undo)(const char*)) {
    // O_NOFOLLOW refuses a symbolic link now at the name; any error but ENOENT then removes the
    // entry through undo.
    fd = UniqueFd{::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW)};
    if (fd) return 0;
    const int error = errno;
    // A name gone between making and opening is answered as kNameTaken, as a name in use is, not
    // as a failure.
    if (error == ENOENT) return kNameTaken;
    undo(path.c_str());
    return error;
}

}  // namespace

void StaleSiblings::remove_for(const fs::path& target, const fs::path& own) {
    // try_emplace adds the folder's map only on its first use, so each folder is listed once per
    // StaleSiblings object.
    auto [folder, unread] = folders_.try_emplace(target.parent_path().string());
    if (unread) {
        std::error_code error;
        // A listing error ends the loop quietly, keeping what was read; matching entries are
        // grouped by the name they stand in for.
        for (fs::directory_iterator it(target.parent_path(), error), end; !error && it != end; it.increment(error)) {
            const std::string entry = it->path().filename().string();
            const std::string_view name = target_name_of(entry);
            if (!name.empty()) folder->second[std::string(name)].push_back(it->path());
        }
    }
    const auto found = folder->second.find(target.filename().string());
    if (found == folder->second.end()) return;
    for (const fs::path& path : found->second)
        if (path != own) remove_if_unheld(path);
    folder->second.erase(found);
}

Result<TemporarySibling> TemporarySibling::create(const fs::path& target, mode_t mode) {
    KELO_TRY_ASSIGN(auto made, make_sibling(target, [mode](const fs::path& path, UniqueFd& fd) {
                        // O_EXCL with O_CREAT fails on any existing entry, a symbolic link
                        // included; that EEXIST is answered as kNameTaken.
                        fd = UniqueFd{::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode)};
                        if (fd) return 0;
                        return errno == EEXIST ? kNameTaken : errno;
                    }));
    return TemporarySibling(target, std::move(made.path), std::move(made.fd));
}

Result<TemporarySibling> TemporarySibling::link_to(const fs::path& source, const fs::path& target) {
    KELO_TRY_ASSIGN(auto made, make_sibling(target, [&source](const fs::path& path, UniqueFd& fd) {
                        // link fails with EEXIST on a taken name; the made link is then opened
                        // read-only, and a failed open unlinks it again.
                        if (::link(source.c_str(), path.c_str()) != 0) return errno == EEXIST ? kNameTaken : errno;
                        return open_made(path, O_RDONLY | O_NONBLOCK, fd, ::unlink);
                    }));
    return TemporarySibling(target, std::move(made.path), std::move(made.fd));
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

Result<void> TemporarySibling::commit(StaleSiblings* stale) {
    // The lock lives on in the copy, so the file stays ours up to the rename while a failed
    // close still fails the write.
    UniqueFd lock{::dup(fd_.get())};
    if (!lock) return fail(os_error_text(errno));
    // release hands the descriptor to close so fd_ never closes it twice; a close error fails the
    // commit and discards the file.
    if (::close(fd_.release()) != 0) {
        const int error = errno;
        discard();
        return fail(os_error_text(error));
    }
    // Leftovers go before the rename, while this file still has its temporary name, which is
    // passed as own so it is spared.
    remove_stale_siblings(stale);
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

Result<bool> TemporarySibling::commit_new(StaleSiblings* stale) {
    UniqueFd lock{::dup(fd_.get())};
    if (!lock) return fail(os_error_text(errno));
    if (::close(fd_.release()) != 0) {
        const int error = errno;
        discard();
        return fail(os_error_text(error));
    }
    remove_stale_siblings(stale);
    // link never replaces the target, failing with EEXIST instead; any other error falls through
    // to a rename with RENAME_NOREPLACE.
    int error = ::link(path_.c_str(), target_.c_str()) == 0 ? 0 : errno;
    if (error != 0 && error != EEXIST) {
        // Without hard links (some file systems).
        if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
            path_.clear();
            return true;
        }
        error = errno;
    }
    // After a successful link the file has two names and discard drops only the temporary one;
    // EEXIST from either call gives false.
    discard();
    if (error == EEXIST) return false;
    if (error != 0) return fail(os_error_text(error));
    return true;
}

void TemporarySibling::remove_stale_siblings(StaleSiblings* stale) const {
    // With the caller's StaleSiblings a folder is listed once for many commits; without one, a
    // one-off object lists it for this commit.
    if (stale) return stale->remove_for(target_, path_);
    StaleSiblings once;
    once.remove_for(target_, path_);
}

void TemporarySibling::discard() {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
    fd_.reset();
}

Result<TemporaryFolder> TemporaryFolder::create(const fs::path& target) {
    StaleSiblings().remove_for(target, {});
    KELO_TRY_ASSIGN(auto made, make_sibling(target, [](const fs::path& path, UniqueFd& fd) {
                        if (::mkdir(path.c_str(), 0755) != 0) return errno == EEXIST ? kNameTaken : errno;
                        return open_made(path, O_RDONLY | O_DIRECTORY, fd, ::rmdir);
                    }));
    return TemporaryFolder(target, std::move(made.path), std::move(made.fd));
}

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept
    : target_(std::move(other.target_)), path_(std::exchange(other.path_, {})), fd_(std::move(other.fd_)) {}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

Result<void> TemporaryFolder::commit() {
    // On failure path_ stays set, so the destructor still removes the folder with its contents.
    if (::rename(path_.c_str(), target_.c_str()) != 0) return fail(os_error_text(errno));
    path_.clear();
    fd_.reset();
    return success();
}

Result<void> copy_file_atomically(const std::filesystem::path& from, const std::filesystem::path& to,
                                  StaleSiblings* stale) {
    KELO_TRY_ASSIGN(auto temporary, TemporarySibling::create(to));
    std::error_code error;
    // overwrite_existing is needed because the empty temporary file already exists; on failure the
    // dropped temporary removes itself.
    std::filesystem::copy_file(from, temporary.path(), std::filesystem::copy_options::overwrite_existing, error);
    if (error) return fail(os_error_text(error));
    return temporary.commit(stale);
}

bool is_temporary_sibling_name(std::string_view entry) { return !target_name_of(entry).empty(); }

void remove_stale_temporary_files(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind_error;
        // is_regular_file follows links, so is_symlink keeps a link to a file out; leftover
        // folders are not regular files and stay.
        if (is_temporary_sibling_name(it->path().filename().string()) && it->is_regular_file(kind_error) &&
            !it->is_symlink(kind_error))
            remove_if_unheld(it->path());
    }
}

}  // namespace kelo
