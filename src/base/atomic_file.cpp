/*
 * Both writers create a temporary sibling, write, flush to disk, then publish it, so the renamed
 * file's bytes are already on disk.
 */
#include "base/atomic_file.h"

#include "base/temporary_sibling.h"

namespace kelo {

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    KELO_TRY_ASSIGN(auto temporary, TemporarySibling::create(path, mode));
    KELO_TRY(temporary.write(bytes));
    KELO_TRY(temporary.sync());
    return temporary.commit();
}

Result<bool> write_new_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    KELO_TRY_ASSIGN(auto temporary, TemporarySibling::create(path, mode));
    KELO_TRY(temporary.write(bytes));
    KELO_TRY(temporary.sync());
    // Gives the name only while nothing holds it; false otherwise.
    return temporary.commit_new();
}

}  // namespace kelo
