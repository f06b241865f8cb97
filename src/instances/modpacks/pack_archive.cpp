/*
 * Reads a pack archive through ArchiveReader::visit, a single pass that calls back with each
 * entry's info and stream. read_zip_json stops at the first entry of the given name and parses it,
 * bounded by kIndexLimit. extract_overrides maps each entry under a prefix to a path below the
 * instance, refuses the import marker, skips the instance record and streams files through
 * copy_entry, which charges every block to the OverrideRoom.
 */
#include "instances/modpacks/pack_archive.h"

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "base/json_reader.h"
#include "base/os_error.h"
#include "base/utf8.h"
#include "core/import_marker.h"
#include "instances/files/safe_join_entry.h"
#include "instances/modpacks/file_sink.h"
#include "instances/modpacks/pack_entry_path.h"
#include "instances/modpacks/read_back_limit.h"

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

// A file the launcher reads back whole is refused past its reader's limit, on the size the
// archive records and again on the bytes, since a hostile archive may record less.
Result<void> copy_entry(const EntryInfo& info, EntryStream& stream, const fs::path& target, OverrideRoom& room,
                        std::optional<std::uint64_t> read_limit) {
    // The recorded size is checked first, so an oversized file is refused before its target is
    // created.
    if (read_limit && info.size > *read_limit) return fail(read_back_refusal(info.name, *read_limit));
    auto file = FileSink::create(target);
    if (!file) return fail(file.error());
    // Copies in 64 KiB blocks, so memory stays fixed however far the entry inflates.
    std::string block(64 * 1024, '\0');
    std::uint64_t copied = 0;
    for (;;) {
        auto got = stream.read_some(block.data(), block.size());
        if (!got) return fail(got.error());
        if (*got == 0) break;
        copied += *got;
        // Also checked on the running count: an entry recorded at 1 MiB that inflates past the
        // limit stops at the first block beyond it.
        if (read_limit && copied > *read_limit) return fail(read_back_refusal(info.name, *read_limit));
        KELO_TRY(room.take(*got));
        KELO_TRY(file->write(std::string_view(block.data(), *got)));
    }
    // The result of close is returned, so a failed close fails the copy.
    return file->close();
}

}  // namespace

Result<std::optional<Json>> read_zip_json(const archive::ArchiveReader& archive, std::string_view name) {
    std::optional<std::string> text;
    bool too_large = false;
    auto visited = archive.visit([&](const EntryInfo& info, EntryStream& stream) -> Result<Visit> {
        // Only the first entry with exactly this name is read; the visit stops there.
        if (info.name != name) return Visit::next;
        auto bytes = stream.read_up_to(kIndexLimit);
        if (!bytes) return fail(bytes.error());
        // read_up_to gives an empty value when the entry passes the limit, which is told apart
        // here from a read error.
        if (*bytes) text = std::move(**bytes);
        else too_large = true;
        return Visit::stop;
    });
    if (too_large) return fail(std::string(name) + " ocupa más de 64 MiB");
    // A failed visit, a missing entry, invalid UTF-8 and bad JSON all give an absent document
    // rather than an error; only the size limit fails.
    if (!visited || !text || !is_valid_utf8(*text)) return std::optional<Json>();
    auto parsed = parse_json(*text);
    if (!parsed) return std::optional<Json>();
    return std::optional(std::move(*parsed));
}

Result<void> extract_overrides(const archive::ArchiveReader& archive, std::string_view prefix,
                               const fs::path& instance_dir, OverrideRoom& room) {
    return archive.visit([&](const EntryInfo& info, EntryStream& stream) -> Result<Visit> {
        const std::string& name = info.name;
        // Names outside the prefix and the prefix folder's own entry are passed over.
        if (name.size() <= prefix.size() || !name.starts_with(prefix)) return Visit::next;
        const std::string_view relative = std::string_view(name).substr(prefix.size());
        // A folder is recognised by either slash at the end or by the kind the archive records;
        // folders are joined with safe_join_entry and files with safe_join_file_entry.
        const bool folder = name.ends_with('/') || name.ends_with('\\') || info.kind == archive::EntryKind::directory;
        auto target = folder ? safe_join_entry(instance_dir, relative) : safe_join_file_entry(instance_dir, relative);
        if (!target) return fail(target.error());
        KELO_TRY(
            core::refuse_import_marker(core::InstanceLayout(instance_dir), *target, core::TextLanguage::spanish));
        // The record is skipped rather than refused, so the rest of the archive still extracts.
        if (is_instance_record(instance_dir, *target)) return Visit::next;
        // Parent folders are made for every entry, because an archive need not list its folders
        // before their files.
        KELO_TRY(make_folders(target->parent_path()));
        if (folder) {
            KELO_TRY(make_folders(*target));
        } else {
            KELO_TRY(copy_entry(info, stream, *target, room, read_back_limit(instance_dir, *target)));
        }
        return Visit::next;
    });
}

}  // namespace kelo::instances::modpacks
