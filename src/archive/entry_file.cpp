/*
 * Writes an entry stream into a sibling temporary file while hashing the same bytes with SHA-1,
 * and only then commits the temporary under the target name. Any read or write failure returns
 * before the commit, with the target's path in front of the error.
 */
#include "archive/entry_file.h"

#include <system_error>

#include "base/digest.h"
#include "base/os_error.h"
#include "base/temporary_sibling.h"

namespace kelo::archive {
namespace {

// Bytes moved per read; the buffer lives on the stack.
constexpr std::size_t kBufferSize = 8 * 1024;

}  // namespace

Result<void> create_entry_folders(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return fail(path.string() + ": " + os_error_text(error));
    return success();
}

// Parent folders are created only when the parent does not exist. `stale` is passed through
// untouched to commit. The returned hash covers exactly the bytes that were written.
Result<std::string> copy_entry_to_file(EntryStream& stream, const std::filesystem::path& target,
                                       StaleSiblings* stale) {
    std::error_code ignored;
    if (target.has_parent_path() && !std::filesystem::exists(target.parent_path(), ignored))
        KELO_TRY(create_entry_folders(target.parent_path()));
    auto temporary = TemporarySibling::create(target);
    if (!temporary) return fail(target.string() + ": " + temporary.error());
    Sha1Hasher hasher;
    char buffer[kBufferSize];
    for (;;) {
        auto got = stream.read_some(buffer, sizeof buffer);
        if (!got) return fail(got.error());
        if (*got == 0) break;
        hasher.update({buffer, *got});
        if (auto written = temporary->write({buffer, *got}); !written)
            return fail(target.string() + ": " + written.error());
    }
    if (auto placed = temporary->commit(stale); !placed) return fail(target.string() + ": " + placed.error());
    return hasher.finish_hex();
}

}  // namespace kelo::archive
