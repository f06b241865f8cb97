/*
 * File operations inside one instance folder, each addressed by a Windows-style subpath. They
 * delete a file or tree, extract one folder of a zip that lies in the instance, and read one zip
 * entry as text. Every operation checks the identifier and subpath first and joins the parsed
 * components under the instance folder. Archives are opened only after they open as regular files.
 * Extraction goes on past failing entries and reports them all together. Reading stops at the
 * first entry whose name matches exactly.
 */
#include "instances/files/instance_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "archive/archive_reader.h"
#include "archive/entry_file.h"
#include "base/atomic_file.h"
#include "base/json_writer.h"
#include "base/os_error.h"
#include "base/safe_path.h"
#include "base/temporary_sibling.h"
#include "base/utf8.h"
#include "base/whole_file.h"
#include "core/data_layout.h"
#include "core/identifier.h"
#include "core/import_marker.h"
#include "instances/files/safe_join_entry.h"
#include "instances/files/windows_path.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;

fs::path instance_folder(const fs::path& data_dir, const std::string& id) {
    return core::DataLayout(data_dir).instance(id).root();
}

// The archive file must open as a regular file before the reader sees it, so that its absence
// is reported in the system's words and a FIFO or a device is refused without waiting on it.
Result<archive::ArchiveReader> open_zip(const fs::path& path) {
    KELO_TRY(open_regular_file(path));
    return archive::ArchiveReader::open_file(path);
}

// The answer is the entry as a JSON text, where a control character takes six bytes: its
// size is what is bounded, so that neither the bytes read nor the answer pass this.
constexpr std::size_t kEntryAnswerLimit = std::size_t{256} << 20;

}  // namespace

Result<void> delete_instance_file(const fs::path& data_dir, const std::string& instance_id,
                                  const std::string& subpath) {
    KELO_TRY(core::validate_identifier(instance_id));
    if (!is_accepted_subpath(subpath)) return fail("Invalid subpath");
    const fs::path target = join_components(instance_folder(data_dir, instance_id), parse_windows_path(subpath));
    std::error_code error;
    // symlink_status does not follow links, so a link is removed itself rather than its target,
    // and a missing path counts as already deleted.
    const auto status = fs::symlink_status(target, error);
    if (!fs::exists(status)) return success();
    // remove_all is used only for a real directory; any other kind of entry, including a link to a
    // directory, goes through remove.
    if (fs::is_directory(status)) {
        fs::remove_all(target, error);
    } else {
        fs::remove(target, error);
    }
    // The error from either branch is reported with the full target path.
    if (error) return fail("No se pudo eliminar " + target.string() + ": " + os_error_text(error));
    return success();
}

Result<void> extract_instance_zip_folder(const fs::path& data_dir, const std::string& instance_id,
                                         const std::string& zip_subpath, const std::string& folder_prefix,
                                         const std::string& dest_subpath) {
    KELO_TRY(core::validate_identifier(instance_id));
    // The destination goes through the plain-text check here and through the path checks below; an
    // empty one means the instance folder itself.
    if (!is_accepted_subpath(zip_subpath) || !is_plain_path_text(dest_subpath)) return fail("Invalid subpath");
    const fs::path instance_dir = instance_folder(data_dir, instance_id);
    auto reader = open_zip(join_components(instance_dir, parse_windows_path(zip_subpath)));
    if (!reader) return fail(reader.error());
    auto listed = reader->entries();
    if (!listed) return fail(listed.error());

    std::string prefix = folder_prefix;
    // "config" and "config/" select the same entries, and the prefix is cut from each name, so
    // "config/a.txt" lands as "a.txt"; an empty prefix takes every file entry.
    if (!prefix.empty() && !prefix.ends_with('/')) prefix += '/';

    fs::path destination = instance_dir;
    if (!dest_subpath.empty()) {
        const WindowsPath dest = parse_windows_path(dest_subpath);
        if (dest.absolute()) return fail("Invalid file path: absolute path not allowed");
        destination = join_components(instance_dir, dest);
        // A drive prefix, a root, any ".." component, or a joined path not below the instance
        // folder refuses the whole extraction before any entry is read.
        if (dest.prefix || dest.root || dest.has_parent_component() || !lies_below(instance_dir, destination))
            return fail("Invalid file path: path traversal detected");
    }

    // One StaleSiblings is shared by the copies of every entry in this extraction.
    StaleSiblings stale;
    std::string failures;
    auto note_failure = [&](const std::string& entry, const std::string& text) {
        // Failures are joined with "; ", each led by its entry name with control characters
        // escaped so that the message stays readable.
        failures += (failures.empty() ? "" : "; ") + escape_control_characters(entry) + ": " + text;
    };
    auto visited =
        reader->visit([&](const archive::EntryInfo& info, archive::EntryStream& stream) -> Result<archive::Visit> {
            // Directories, other non-file entries, names ending in "/" and names outside the
            // prefix are passed over.
            if (info.kind != archive::EntryKind::file || info.name.ends_with('/') || !info.name.starts_with(prefix))
                return archive::Visit::next;
            auto target = safe_join_file_entry(destination, std::string_view(info.name).substr(prefix.size()));
            // An entry whose remaining name does not join safely below the destination is skipped
            // silently and not reported as a failure.
            if (!target) return archive::Visit::next;
            if (auto refused = core::refuse_import_marker(core::InstanceLayout(instance_dir), *target,
                                                          core::TextLanguage::spanish);
                !refused) {
                // A target refused as an import marker is reported, and extraction goes on with
                // the next entry.
                note_failure(info.name, refused.error());
                return archive::Visit::next;
            }
            // Streamed through a temporary sibling, so memory stays fixed whatever the entry's size.
            if (auto copied = archive::copy_entry_to_file(stream, *target, &stale); !copied)
                note_failure(info.name, copied.error());
            return archive::Visit::next;
        });
    // A failure of the walk itself is reported last, under the archive's description, after any
    // entry failures already noted.
    if (!visited) note_failure(reader->description(), visited.error());
    if (!failures.empty()) return fail("No se pudieron extraer archivos: " + failures);
    return success();
}

Result<std::string> read_instance_zip_entry(const fs::path& data_dir, const std::string& instance_id,
                                            const std::string& zip_subpath, const std::string& entry_path) {
    KELO_TRY(core::validate_identifier(instance_id));
    if (!is_accepted_subpath(zip_subpath)) return fail("Invalid zip_subpath");
    auto reader = open_zip(join_components(instance_folder(data_dir, instance_id), parse_windows_path(zip_subpath)));
    if (!reader) return fail(reader.error());
    auto listed = reader->entries();
    if (!listed) return fail(listed.error());

    bool found = false;
    bool too_large = false;
    bool checksum_failed = false;
    std::string bytes;
    std::optional<std::string> read_failure;
    auto visited =
        reader->visit([&](const archive::EntryInfo& info, archive::EntryStream& stream) -> Result<archive::Visit> {
            // The name must match byte for byte; the first matching entry ends the walk, whether
            // or not reading it succeeds.
            if (info.name != entry_path) return archive::Visit::next;
            found = true;
            char buffer[64 * 1024];
            std::size_t answer_size = 0;
            while (true) {
                auto got = stream.read_some(buffer, sizeof buffer);
                if (!got) {
                    read_failure = got.error();
                    checksum_failed = stream.checksum_failed();
                    break;
                }
                if (*got == 0) break;
                // The bound counts each chunk's size as JSON string text, while the raw bytes are
                // what is kept; a 64 KiB chunk of control characters counts about 6 × 65536.
                answer_size += json_string_size({buffer, *got});
                if (answer_size > kEntryAnswerLimit) {
                    // The chunk that passes the bound is not appended, and reading stops there.
                    too_large = true;
                    break;
                }
                bytes.append(buffer, *got);
            }
            return archive::Visit::stop;
        });
    if (!visited) return fail(visited.error());
    // An archive with no entry of that exact name fails here, after the walk has finished without
    // error.
    if (!found) return fail("specified file not found in archive");
    if (too_large) return fail("entry '" + entry_path + "' is larger than 256 MiB as JSON text");
    // The text is checked before the checksum; the reader may hold back the last bytes of an
    // entry whose checksum fails, so such an entry is then reported by its checksum alone.
    if (read_failure && !checksum_failed) return fail(*read_failure);
    if (!is_valid_utf8(bytes)) return fail("stream did not contain valid UTF-8");
    if (read_failure) return fail("Invalid checksum");
    return bytes;
}

}  // namespace kelo::instances
