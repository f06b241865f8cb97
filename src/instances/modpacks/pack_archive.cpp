#include "instances/modpacks/pack_archive.h"

#include <string>
#include <system_error>

#include "base/json_reader.h"
#include "base/os_error.h"
#include "instances/files/safe_join_entry.h"
#include "instances/modpacks/file_sink.h"
#include "instances/modpacks/pack_entry_path.h"

namespace kelo::instances::modpacks {
namespace {

namespace fs = std::filesystem;
using archive::EntryInfo;
using archive::EntryStream;
using archive::Visit;

Result<void> make_folders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(os_error_text(error));
    return success();
}

Result<void> copy_entry(EntryStream& stream, const fs::path& target) {
    auto file = FileSink::create(target);
    if (!file) return fail(file.error());
    std::string block(64 * 1024, '\0');
    for (;;) {
        auto got = stream.read_some(block.data(), block.size());
        if (!got) return fail(got.error());
        if (*got == 0) break;
        KELO_TRY(file->write(std::string_view(block.data(), *got)));
    }
    return file->close();
}

}  // namespace

std::optional<Json> read_zip_json(const archive::ArchiveReader& archive, std::string_view name) {
    auto text = archive.read_text(name);
    if (!text || !*text) return std::nullopt;
    auto parsed = parse_json(**text);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}

Result<void> extract_overrides(const archive::ArchiveReader& archive, std::string_view prefix,
                               const fs::path& instance_dir) {
    return archive.visit([&](const EntryInfo& info, EntryStream& stream) -> Result<Visit> {
        const std::string& name = info.name;
        if (name.size() <= prefix.size() || !name.starts_with(prefix)) return Visit::next;
        const std::string_view relative = std::string_view(name).substr(prefix.size());
        auto target = safe_join_entry(instance_dir, relative);
        if (!target) return fail(target.error());
        if (is_instance_record(instance_dir, *target)) return Visit::next;
        KELO_TRY(make_folders(target->parent_path()));
        if (name.ends_with('/') || name.ends_with('\\') || info.kind == archive::EntryKind::directory) {
            KELO_TRY(make_folders(*target));
        } else {
            KELO_TRY(copy_entry(stream, *target));
        }
        return Visit::next;
    });
}

}  // namespace kelo::instances::modpacks
