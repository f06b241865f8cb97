#include "install/extract_zip_entry.h"

#include "archive/archive_reader.h"
#include "install/document_file.h"
#include "install/entry_file.h"

namespace kelo::install {

Result<void> extract_zip_entry(const std::filesystem::path& archive_path, std::string_view name,
                               const std::filesystem::path& target) {
    if (path_exists(target)) return success();
    auto reader = archive::ArchiveReader::open_file(archive_path);
    if (!reader) return fail(reader.error());
    return reader->visit([&](const archive::EntryInfo& info, archive::EntryStream& stream) -> Result<archive::Visit> {
        if (info.name != name) return archive::Visit::next;
        if (info.kind == archive::EntryKind::directory) {
            KELO_TRY(create_folders(target));
            return archive::Visit::next;
        }
        if (info.kind != archive::EntryKind::file) return archive::Visit::next;
        auto copied = copy_entry_to_file(stream, target);
        if (!copied) return fail(copied.error());
        return archive::Visit::stop;
    });
}

}  // namespace kelo::install
