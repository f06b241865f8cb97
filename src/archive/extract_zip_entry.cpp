/*
 * Takes one entry out of an archive file by walking it with ArchiveReader::visit until a file
 * entry whose name matches exactly has been copied.
 */
#include "archive/extract_zip_entry.h"

#include <system_error>

#include "archive/archive_reader.h"
#include "archive/entry_file.h"

namespace kelo::archive {

Result<void> extract_zip_entry(const std::filesystem::path& archive_path, std::string_view name,
                               const std::filesystem::path& target) {
    std::error_code ignored;
    if (std::filesystem::exists(target, ignored)) return success();
    auto reader = ArchiveReader::open_file(archive_path);
    if (!reader) return fail(reader.error());
    return reader->visit([&](const EntryInfo& info, EntryStream& stream) -> Result<Visit> {
        if (info.name != name) return Visit::next;
        // A folder entry of that name creates the target, but the walk goes on, so a later file
        // entry of the same name is still reached.
        if (info.kind == EntryKind::directory) {
            KELO_TRY(create_entry_folders(target));
            return Visit::next;
        }
        if (info.kind != EntryKind::file) return Visit::next;
        auto copied = copy_entry_to_file(stream, target);
        if (!copied) return fail(copied.error());
        return Visit::stop;
    });
}

}  // namespace kelo::archive
