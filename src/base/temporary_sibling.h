// A temporary file beside the file it will replace, unique to one write:
// `<name>.<16 hex digits>.tmp`, created exclusively (a link there is never followed) and
// locked while its owner holds it, so writers of one target never touch each other's files.
// `commit` renames it over the target, first removing the unlocked temporary files of the same
// name that killed runs left; dropped uncommitted, it is removed. An operation that writes many
// files keeps one `StaleSiblings` for all its commits, so each folder is read once.
//
//   KELO_TRY_ASSIGN(auto temporary, TemporarySibling::create(target));
//   KELO_TRY(temporary.write(bytes));
//   KELO_TRY(temporary.commit());
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/unique_fd.h"

namespace kelo {

// What killed writes left beside the files of one operation, read once per folder: the first
// commit into a folder lists the temporary files there by the name they stand in for, and each
// commit removes the unheld ones of its own name, as a commit without it would. A leftover
// made after its folder was read waits for the next operation. One thread at a time.
class StaleSiblings {
public:
    // Removes the unheld temporary files of `target`'s name, but not `own`.
    void remove_for(const std::filesystem::path& target, const std::filesystem::path& own);

private:
    using ByName = std::unordered_map<std::string, std::vector<std::filesystem::path>>;
    std::unordered_map<std::string, ByName> folders_;
};

class TemporarySibling {
public:
    // An empty file, open for reading and writing. The folder must exist; failures are the system's texts.
    static Result<TemporarySibling> create(const std::filesystem::path& target, mode_t mode = 0644);
    // A second name (a hard link) of `source`'s file.
    static Result<TemporarySibling> link_to(const std::filesystem::path& source, const std::filesystem::path& target);

    TemporarySibling(TemporarySibling&& other) noexcept;
    TemporarySibling& operator=(TemporarySibling&&) = delete;
    ~TemporarySibling() { discard(); }

    const std::filesystem::path& path() const { return path_; }

    Result<void> write(std::string_view bytes);
    // Flushes what was written to the disk.
    Result<void> sync();
    // Renames the file over the target. On failure the file is removed. Without `stale`, the
    // target's folder is read for leftovers of its name.
    Result<void> commit(StaleSiblings* stale = nullptr);
    // Gives the file the target's name only while nothing has it (a hard link, else a rename
    // that never replaces): false when the name was taken. Either way the temporary name goes.
    Result<bool> commit_new(StaleSiblings* stale = nullptr);
    // Removes the file now, if it is still there.
    void discard();

private:
    TemporarySibling(std::filesystem::path target, std::filesystem::path path, UniqueFd fd)
        : target_(std::move(target)), path_(std::move(path)), fd_(std::move(fd)) {}
    void remove_stale_siblings(StaleSiblings* stale) const;

    std::filesystem::path target_;
    std::filesystem::path path_;  // empty once committed or discarded
    UniqueFd fd_;
};

// A folder beside `target` for one run to fill, named and held as a temporary file is;
// `create` first removes the ones of the same name that killed runs left. `commit` renames it
// to the target, which must not exist then; dropped uncommitted, it goes with its contents.
class TemporaryFolder {
public:
    static Result<TemporaryFolder> create(const std::filesystem::path& target);

    TemporaryFolder(TemporaryFolder&& other) noexcept;
    TemporaryFolder& operator=(TemporaryFolder&&) = delete;
    ~TemporaryFolder();

    const std::filesystem::path& path() const { return path_; }
    Result<void> commit();

private:
    TemporaryFolder(std::filesystem::path target, std::filesystem::path path, UniqueFd fd)
        : target_(std::move(target)), path_(std::move(path)), fd_(std::move(fd)) {}

    std::filesystem::path target_;
    std::filesystem::path path_;  // empty once committed
    UniqueFd fd_;
};

// A copy of `from` (with its mode) replacing `to` through a temporary sibling; not flushed to
// disk. Failures are the system's texts.
Result<void> copy_file_atomically(const std::filesystem::path& from, const std::filesystem::path& to,
                                  StaleSiblings* stale = nullptr);

// True for `<name>.<16 lower-case hex digits>.tmp` with `name` not empty.
bool is_temporary_sibling_name(std::string_view entry);

// Removes the temporary files directly in `folder` that no live writer holds; folders below
// it are left alone, and so is a link.
void remove_stale_temporary_files(const std::filesystem::path& folder);

}  // namespace kelo
