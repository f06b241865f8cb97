/*
 * Extracts an archive below a target folder in stages. check_all first validates every name and
 * link target without writing anything. A second visit creates folders and writes files in archive
 * order, and it collects hard links, symbolic links and folder modes for later. Hard links and
 * then symbolic links are created once all files exist, every symbolic link's resolved landing is
 * checked against the canonical root, and folder modes are applied last, deepest first. The reader
 * is visited twice, so it must be able to replay its entries.
 */
#include "archive/extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "archive/entry_path.h"
#include "base/os_error.h"

namespace kelo::archive {
namespace {

namespace fs = std::filesystem;

// Only the permission bits are kept, so setuid, setgid, sticky and type bits from the archive are
// dropped.
constexpr std::uint32_t kPermissionBits = 0777;

// Closes the descriptor on every early return. release hands it to an explicit close whose error
// can be reported.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Reads errno, so it must be called right after the failing system call.
Error system_error(std::string_view what, const fs::path& path) {
    return fail("Cannot " + std::string(what) + " " + path.string() + ": " + os_error_text(errno));
}

fs::path join(const fs::path& root, const std::vector<std::string>& parts, std::size_t count) {
    fs::path out = root;
    for (std::size_t i = 0; i < count; ++i) out /= parts[i];
    return out;
}

// Makes the first `count` components real folders; a link or file on the way is refused.
Result<void> ensure_folders(const fs::path& root, const std::string& name, const std::vector<std::string>& parts,
                            std::size_t count) {
    // Walks each prefix of the components, from the first one up to `count`. A count of 0 does
    // nothing. lstat does not follow a final link, so an existing link on the way is refused
    // instead of being entered. EEXIST from mkdir is tolerated.
    for (std::size_t i = 1; i <= count; ++i) {
        const fs::path path = join(root, parts, i);
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            return refused_entry(name, S_ISLNK(st.st_mode) ? "passes through a link" : "a file stands in its path");
        }
        if (errno != ENOENT) return system_error("inspect", path);
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return system_error("create folder", path);
    }
    return success();
}

// Clears the way for a new file or link at `path`; a folder there is refused.
Result<void> clear_leaf(const std::string& name, const fs::path& path) {
    // lstat makes an existing symbolic link be removed itself, not the file it points to.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return success();
        return system_error("inspect", path);
    }
    if (S_ISDIR(st.st_mode)) return refused_entry(name, "a folder stands in its place");
    if (::unlink(path.c_str()) != 0) return system_error("replace", path);
    return success();
}

Result<void> write_file(const fs::path& path, std::uint32_t mode, EntryStream& stream) {
    // O_EXCL and O_NOFOLLOW fail if anything, including a link, has appeared at the path since
    // clear_leaf. The file stays 0600 while it is being written and gets its real mode afterwards.
    FileDescriptor fd{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (fd.get() < 0) return system_error("create", path);
    std::string block(64 * 1024, '\0');
    for (;;) {
        auto got = stream.read_some(block.data(), block.size());
        if (!got) return fail(got.error());
        if (*got == 0) break;
        for (std::size_t done = 0; done < *got;) {
            const ssize_t wrote = ::write(fd.get(), block.data() + done, *got - done);
            if (wrote < 0) {
                if (errno == EINTR) continue;
                return system_error("write", path);
            }
            done += static_cast<std::size_t>(wrote);
        }
    }
    // The mode is set through the descriptor, not the path.
    if (::fchmod(fd.get(), mode & kPermissionBits) != 0) return system_error("set the mode of", path);
    // release stops the destructor from closing the descriptor a second time, and a close error
    // counts as a failed write.
    if (::close(fd.release()) != 0) return system_error("write", path);
    return success();
}

struct PendingLink {
    std::string name;
    std::vector<std::string> parts;
    std::string target;
};

struct PendingFolderMode {
    std::vector<std::string> parts;
    std::uint32_t mode;
};

// Compares whole components, so "/a/bc" does not lie within "/a/b", unlike a plain string prefix
// test.
bool lies_within(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator of the root
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

// Every name and link is checked before anything is written.
Result<void> check_all(const ArchiveReader& reader) {
    // Only names are examined; no stream is read. A directory whose name reduces to nothing, such
    // as "./", is allowed and later ignored.
    return reader.visit([](const EntryInfo& info, EntryStream&) -> Result<Visit> {
        auto parts = entry_components(info.name);
        if (!parts) return fail(parts.error());
        if (info.kind == EntryKind::symlink) KELO_TRY(check_link_target(info.name, *parts, info.link_target));
        if (info.kind == EntryKind::hardlink) {
            auto target = entry_components(info.link_target);
            if (!target) return fail(target.error());
            // A hard link's target is an entry name resolved from the root, not from the link's
            // folder.
            if (target->empty()) return refused_entry(info.name, "empty link target");
        }
        if ((info.kind == EntryKind::file || info.kind == EntryKind::symlink || info.kind == EntryKind::hardlink) &&
            parts->empty())
            return refused_entry(info.name, "empty name");
        return Visit::next;
    });
}

}  // namespace

// The root is made canonical so that lies_within can compare it with the fully resolved landing of
// each link.
Result<void> extract_archive(const ArchiveReader& reader, const fs::path& target) {
    KELO_TRY(check_all(reader));
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return fail("Cannot create folder " + target.string() + ": " + os_error_text(ec));
    const fs::path root = fs::canonical(target, ec);
    if (ec) return fail("Cannot open folder " + target.string() + ": " + os_error_text(ec));

    std::vector<PendingLink> symlinks;
    std::vector<PendingLink> hardlinks;
    std::vector<PendingFolderMode> folder_modes;
    KELO_TRY(reader.visit([&](const EntryInfo& info, EntryStream& stream) -> Result<Visit> {
        auto parts = entry_components(info.name);
        if (!parts) return fail(parts.error());
        switch (info.kind) {
            case EntryKind::directory:
                // Folder modes are applied only at the end, so a read-only mode cannot block
                // writing what lies inside.
                KELO_TRY(ensure_folders(root, info.name, *parts, parts->size()));
                if (!parts->empty()) folder_modes.push_back({*parts, info.mode});
                break;
            case EntryKind::file: {
                // check_all refused files with empty names, so size() - 1 cannot underflow.
                KELO_TRY(ensure_folders(root, info.name, *parts, parts->size() - 1));
                const fs::path path = join(root, *parts, parts->size());
                KELO_TRY(clear_leaf(info.name, path));
                KELO_TRY(write_file(path, info.mode, stream));
                break;
            }
            // Links are only collected here, so no file or folder of the archive is written while
            // a link from the archive exists.
            case EntryKind::symlink: symlinks.push_back({info.name, *parts, info.link_target}); break;
            case EntryKind::hardlink: hardlinks.push_back({info.name, *parts, info.link_target}); break;
            case EntryKind::other: break;
        }
        return Visit::next;
    }));

    // The source is checked with lstat to be a regular file. This rules out hard links to folders,
    // to links and to anything not yet written. ensure_folders on the source's folders refuses
    // links on the way.
    for (const auto& link : hardlinks) {
        auto source_parts = entry_components(link.target);
        if (!source_parts) return fail(source_parts.error());
        KELO_TRY(ensure_folders(root, link.name, *source_parts, source_parts->size() - 1));
        const fs::path source = join(root, *source_parts, source_parts->size());
        struct stat st {};
        if (::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return refused_entry(link.name, "hard link to a missing file");
        KELO_TRY(ensure_folders(root, link.name, link.parts, link.parts.size() - 1));
        const fs::path path = join(root, link.parts, link.parts.size());
        KELO_TRY(clear_leaf(link.name, path));
        if (::link(source.c_str(), path.c_str()) != 0) return system_error("link", path);
    }

    // Targets were checked lexically in check_all, and they are created as given.
    for (const auto& link : symlinks) {
        KELO_TRY(ensure_folders(root, link.name, link.parts, link.parts.size() - 1));
        const fs::path path = join(root, link.parts, link.parts.size());
        KELO_TRY(clear_leaf(link.name, path));
        if (::symlink(link.target.c_str(), path.c_str()) != 0) return system_error("link", path);
    }
    // Links through other links can still lead out; check where each one lands now that
    // all of them exist, and take back any that escapes.
    for (const auto& link : symlinks) {
        const fs::path path = join(root, link.parts, link.parts.size());
        // weakly_canonical follows every link in the part of the path that exists. A resolution
        // error counts as escaping.
        const fs::path landing = fs::weakly_canonical(path, ec);
        if (ec || !lies_within(landing, root)) {
            ::unlink(path.c_str());
            return refused_entry(link.name, "link points outside the target folder");
        }
    }

    // Deepest folders come first, so a parent stays searchable while its children's modes are
    // being set. Folders at the same depth can be handled in any order.
    std::sort(folder_modes.begin(), folder_modes.end(),
              [](const auto& a, const auto& b) { return a.parts.size() > b.parts.size(); });
    for (const auto& folder : folder_modes) {
        const fs::path path = join(root, folder.parts, folder.parts.size());
        if (::chmod(path.c_str(), folder.mode & kPermissionBits) != 0) return system_error("set the mode of", path);
    }
    return success();
}

}  // namespace kelo::archive
