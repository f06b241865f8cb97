/*
 * Reads archives by sniffing the first two bytes: the gzip magic selects gzip with tar or raw,
 * anything else a seekable zip. Opening a zip lists its central directory, then walks every local
 * header once without name checks, matching each against the next listed entry by position. Every
 * later operation reopens the source with libarchive and walks again with name checks on, handing
 * each entry to a visitor with an EntryStream. That stream reads through libarchive, or through a
 * Deflate64 decoder over random access to the source for method 9 entries.
 */
#include "archive/archive_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include "archive/deflate64_entry.h"
#include "archive/entry_path.h"
#include "archive/libarchive_handle.h"
#include "archive/zip_listing.h"
#include "base/os_error.h"
#include "base/safe_path.h"
#include "base/utf8.h"
#include "base/whole_file.h"

namespace kelo::archive {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

// Hard links are checked before the file type, so one is classed as a hard link whatever type its
// header carries.
EntryKind kind_of(archive_entry* entry) {
    if (archive_entry_hardlink(entry)) return EntryKind::hardlink;
    switch (archive_entry_filetype(entry)) {
        case AE_IFREG: return EntryKind::file;
        case AE_IFDIR: return EntryKind::directory;
        case AE_IFLNK: return EntryKind::symlink;
        default: return EntryKind::other;
    }
}

bool is_plain_ascii(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// Backslashes become slashes before splitting, and empty parts are kept: "a\\b/" becomes "a/b/"
// and splits into "a", "b" and "".
std::vector<std::string> components_of(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        parts.push_back(name.substr(start, slash - start));
        // At the last part `slash` is npos, and substr with that huge count takes the rest of the
        // name.
        if (slash == std::string::npos) return parts;
        start = slash + 1;
    }
}

// The extension runs from the last dot and includes it: "x.tar.gz" gives ".gz", a part without a
// dot gives empty.
std::string_view extension_of(std::string_view part) {
    const std::size_t dot = part.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : part.substr(dot);
}

// libarchive hands a zip name as stored, "\\" as "/", composed when it is UTF-8, and as a
// Unicode path field gives it, which zip tools do not read: it must be the same name in
// another charset. Either way each part of it stays, or keeps its extension where both are
// written in more than ASCII; another name lands elsewhere.
bool hands_the_stored_name(const std::string& stored, const std::string& handed) {
    const auto stored_parts = components_of(stored);
    const auto handed_parts = components_of(handed);
    // A different part count fails at once, so a separator that appears or vanishes between the
    // two names is never accepted.
    if (stored_parts.size() != handed_parts.size()) return false;
    for (std::size_t i = 0; i < stored_parts.size(); ++i) {
        const std::string& a = stored_parts[i];
        const std::string& b = handed_parts[i];
        if (a == b) continue;
        // A differing part passes only when both spellings hold a non-ASCII byte and share an
        // extension: "a.txt" against "b.txt" fails, two non-ASCII spellings both ending ".png"
        // pass.
        if (is_plain_ascii(a) || is_plain_ascii(b) || extension_of(a) != extension_of(b)) return false;
    }
    return true;
}

// The name as libarchive hands it, for texts; empty when it cannot.
std::string handed_name(archive_entry* entry) {
    // The same lookup as info_of, but an unreadable name yields an empty string instead of a
    // failure, for use in error texts.
    const char* name = archive_entry_pathname(entry);
    if (!name) name = archive_entry_pathname_utf8(entry);
    return name ? name : "";
}

Result<EntryInfo> info_of(::archive* a, archive_entry* entry) {
    const char* name = archive_entry_pathname(entry);
    if (!name) name = archive_entry_pathname_utf8(entry);
    if (!name) return fail("Cannot read an entry name: " + error_text(a));
    EntryInfo info;
    info.name = name;
    info.kind = kind_of(entry);
    // When the archive records no size the entry reports 0.
    info.size = archive_entry_size_is_set(entry) ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    info.mode = static_cast<std::uint32_t>(archive_entry_perm(entry)) & 07777;
    // A hard link's target takes precedence; the symlink target is read only when there is none.
    if (const char* link = archive_entry_hardlink(entry)) info.link_target = link;
    else if (const char* target = archive_entry_symlink(entry)) info.link_target = target;
    return info;
}

RandomAccessBytes random_access_file(const std::filesystem::path& path, std::string shown) {
    std::error_code error;
    // If the size cannot be read it is reported as 0 rather than failing here.
    const auto size = std::filesystem::file_size(path, error);
    return {error ? 0 : size, [path, shown](std::uint64_t offset, std::size_t count) -> Result<std::string> {
                // Each call opens its own stream, so calls share no stream position or error
                // state.
                std::ifstream file(path, std::ios::binary);
                if (!file) return fail("Cannot read archive " + shown + ": " + os_error_text(errno));
                file.seekg(static_cast<std::streamoff>(offset));
                std::string out(count, '\0');
                file.read(out.data(), static_cast<std::streamsize>(count));
                if (file.bad()) return fail("Cannot read archive " + shown);
                // A read running past the end is not an error, since only bad() fails; the result
                // is trimmed to the bytes actually read.
                out.resize(static_cast<std::size_t>(file.gcount()));
                return out;
            }};
}

// As random_access_file over one open stream, for one thread's scan of many small reads.
RandomAccessBytes scan_access_file(const std::filesystem::path& path, std::string shown) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // One stream is opened up front and shared by every copy of the callable, so successive reads
    // reuse it.
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    return {error ? 0 : size, [file, shown](std::uint64_t offset, std::size_t count) -> Result<std::string> {
                if (!file->is_open()) return fail("Cannot read archive " + shown);
                // A previous short read leaves eof and fail set, which would make the seek and
                // this read fail; clearing first lets the stream be reused.
                file->clear();
                file->seekg(static_cast<std::streamoff>(offset));
                std::string out(count, '\0');
                file->read(out.data(), static_cast<std::streamsize>(count));
                if (file->bad()) return fail("Cannot read archive " + shown);
                out.resize(static_cast<std::size_t>(file->gcount()));
                return out;
            }};
}

RandomAccessBytes random_access_memory(std::shared_ptr<const std::string> bytes) {
    const std::uint64_t size = bytes->size();
    return {size, [bytes = std::move(bytes)](std::uint64_t offset, std::size_t count) -> Result<std::string> {
                // An offset past the end gives empty, and substr clamps the count: size 10, offset
                // 8, count 5 returns 2 bytes.
                if (offset >= bytes->size()) return std::string();
                return bytes->substr(static_cast<std::size_t>(offset), count);
            }};
}

bool starts_with_gzip_magic(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

}  // namespace

Result<std::size_t> EntryStream::read_some(char* buffer, std::size_t size) {
    if (deflate64_) {
        // Method 9 entries are decoded by the Deflate64 decoder, which reads the source by random
        // access rather than through the libarchive handle.
        auto got = deflate64_->read_some(buffer, size);
        if (!got) {
            checksum_failed_ = deflate64_->checksum_failed();
            return fail("Cannot read entry '" + escape_control_characters(info_.name) + "': " + got.error());
        }
        return got;
    }
    // Negative means error; zero means the end of the entry.
    const la_ssize_t got = archive_read_data(handle_, buffer, size);
    if (got < 0) {
        std::string why = error_text(handle_);
        // libarchive tells its checks apart only in its text: "ZIP bad CRC: ...".
        checksum_failed_ = why.find("CRC") != std::string::npos;
        // Debian's libarchive knows the method but cannot decompress it.
        if (why.find("compression method (9:") != std::string::npos)
            why = "Deflate64 compression (method 9) is not supported";
        return fail("Cannot read entry '" + escape_control_characters(info_.name) + "': " + why);
    }
    return static_cast<std::size_t>(got);
}

Result<std::string> EntryStream::read_all() {
    std::string out;
    // The recorded size is trusted for reserving only below 2 GiB; larger or unrecorded entries
    // still read fully and grow as they go.
    if (info_.size > 0 && info_.size < (std::uint64_t{1} << 31)) out.reserve(info_.size);
    std::string block(kBlockSize, '\0');
    for (;;) {
        auto got = read_some(block.data(), block.size());
        if (!got) return fail(got.error());
        if (*got == 0) return out;
        out.append(block, 0, *got);
    }
}

Result<std::optional<std::string>> EntryStream::read_up_to(std::size_t limit) {
    std::string out;
    if (info_.size > 0 && info_.size <= limit) out.reserve(info_.size);
    std::string block(kBlockSize, '\0');
    for (;;) {
        // One byte past the limit is enough to know.
        const std::size_t room = limit - std::min(out.size(), limit) + 1;
        auto got = read_some(block.data(), std::min(block.size(), room));
        if (!got) return fail(got.error());
        if (*got == 0) return std::optional(std::move(out));
        out.append(block, 0, *got);
        if (out.size() > limit) return std::optional<std::string>();
    }
}

Result<ArchiveReader> ArchiveReader::open_file(const std::filesystem::path& path, std::string shown_name) {
    char magic[2] = {};
    std::size_t got = 0;
    {
        // Never opened blocking: a FIFO or a device is refused before anything waits on it.
        auto file = open_regular_file(path);
        if (!file)
            return fail("Cannot read archive " + (shown_name.empty() ? path.string() : shown_name) + ": " +
                        file.error());
        // Reads at most two bytes, retrying on EINTR and stopping at end of file or error; fewer
        // than two bytes never match the gzip magic, so the file is treated as zip.
        for (ssize_t n = 0; got < sizeof magic; got += static_cast<std::size_t>(n)) {
            n = ::read(file->get(), magic + got, sizeof magic - got);
            if (n < 0 && errno == EINTR) n = 0;
            else if (n <= 0) break;
        }
    }
    // The probing descriptor is closed with its block before libarchive opens the path again.
    return opened(ArchiveReader{path, starts_with_gzip_magic({magic, got}) ? Format::gzip : Format::zip,
                                std::move(shown_name)});
}

Result<ArchiveReader> ArchiveReader::open_memory(std::string bytes) {
    const Format format = starts_with_gzip_magic(bytes) ? Format::gzip : Format::zip;
    return opened(ArchiveReader{std::make_shared<const std::string>(std::move(bytes)), format});
}

Result<ArchiveReader> ArchiveReader::opened(ArchiveReader reader) {
    const EntryVisitor headers_only = [](const EntryInfo&, EntryStream&) -> Result<Visit> { return Visit::next; };
    // For gzip a walk that stops at the first entry only checks that libarchive can open the data
    // and read one header.
    if (reader.format_ != Format::zip) {
        KELO_TRY(reader.walk([](const EntryInfo&, EntryStream&) -> Result<Visit> { return Visit::stop; }, false));
        return reader;
    }
    const auto* path = std::get_if<std::filesystem::path>(&reader.source_);
    // A file is scanned over one open stream for the listing's many small reads; memory uses its
    // shared bytes.
    const RandomAccessBytes bytes = path ? scan_access_file(*path, reader.description()) : reader.random_access();
    auto listed = list_zip_entries(bytes);
    // A failed listing leaves listed_ empty, so the header walk runs unmatched and an archive
    // libarchive cannot read reports libarchive's error first.
    if (listed) reader.listed_ = std::make_shared<const std::vector<ZipListedEntry>>(std::move(*listed));
    // Every header libarchive finds, each checked against the listing, before anyone reads an
    // entry; an archive libarchive cannot read keeps libarchive's text.
    KELO_TRY(reader.walk(headers_only, false));
    // Only when libarchive reads the archive does the listing's error surface, as the two-ways
    // refusal.
    if (!listed) return reader.read_two_ways(listed.error());
    return reader;
}

RandomAccessBytes ArchiveReader::random_access() const {
    if (const auto* path = std::get_if<std::filesystem::path>(&source_))
        return random_access_file(*path, description());
    return random_access_memory(std::get<std::shared_ptr<const std::string>>(source_));
}

std::string ArchiveReader::description() const {
    if (!shown_name_.empty()) return shown_name_;
    if (const auto* path = std::get_if<std::filesystem::path>(&source_)) return path->string();
    return "archive in memory";
}

Error ArchiveReader::read_two_ways(std::string_view why) const {
    // A memory archive without a shown name is called just "El zip"; files or named archives carry
    // their description.
    const std::string named = std::holds_alternative<std::filesystem::path>(source_) || !shown_name_.empty()
                                  ? "El zip " + description()
                                  : std::string("El zip");
    return fail(named + " se lee de dos maneras: " + std::string(why));
}

Result<void> ArchiveReader::visit(const EntryVisitor& visitor) const { return walk(visitor, true); }

Result<void> ArchiveReader::walk(const EntryVisitor& visitor, bool checked_names) const {
    Utf8NameScope names;
    ReadHandle handle{archive_read_new()};
    if (!handle) return fail("Cannot read archive: out of memory");
    ::archive* a = handle.get();
    // A zip is read only through the seekable reader; gzip data may be a tar inside, or else a raw
    // stream handed as one entry.
    if (format_ == Format::zip) {
        archive_read_support_format_zip_seekable(a);
    } else {
        archive_read_support_filter_gzip(a);
        archive_read_support_format_tar(a);
        archive_read_support_format_raw(a);
    }
    int rc = ARCHIVE_OK;
    if (const auto* path = std::get_if<std::filesystem::path>(&source_)) {
        // Every walk opens its own libarchive handle, so reads share no state between operations.
        rc = archive_read_open_filename(a, path->c_str(), kBlockSize);
    } else {
        const auto& bytes = *std::get<std::shared_ptr<const std::string>>(source_);
        rc = archive_read_open_memory(a, bytes.data(), bytes.size());
    }
    if (rc != ARCHIVE_OK) return fail("Cannot read archive " + description() + ": " + error_text(a));

    // Counts listed entries consumed; each header libarchive hands must be the next one listed.
    std::size_t next = 0;  // in the listing
    for (;;) {
        archive_entry* entry = nullptr;
        rc = archive_read_next_header(a, &entry);
        // At the end, listed entries that libarchive never handed mean the two readings differ.
        if (rc == ARCHIVE_EOF) {
            if (listed_ && next < listed_->size())
                return read_two_ways("la entrada '" + escape_control_characters((*listed_)[next].stored.name) +
                                     "' del directorio central no se lee");
            return success();
        }
        // Warnings pass; only fatal or failed results end the walk.
        if (rc < ARCHIVE_WARN) return fail("Cannot read archive " + description() + ": " + error_text(a));
        const ZipListedEntry* listed = nullptr;
        if (listed_) {
            if (next == listed_->size())
                return read_two_ways("la entrada '" + escape_control_characters(handed_name(entry)) +
                                     "' no está en el directorio central");
            listed = &(*listed_)[next++];
            // libarchive has read the local header: the archive's position is where the data
            // begins, or where it ends for a link, whose target libarchive reads with the header.
            const auto at = static_cast<std::uint64_t>(archive_filter_bytes(a, 0));
            // A symlink is also accepted where its data ends: with data_offset 100 and compressed
            // size 12, a position of 112 passes.
            const bool link_read =
                kind_of(entry) == EntryKind::symlink && at == listed->data_offset + listed->stored.compressed_size;
            if (at != listed->data_offset && !link_read)
                return read_two_ways("la entrada '" + escape_control_characters(listed->stored.name) +
                                     "' no está donde la pone el directorio central");
        }
        auto info = info_of(a, entry);
        if (!info) {
            // A header-only walk skips an entry whose name cannot be read and leaves the failure
            // to later visits.
            if (!checked_names) continue;
            return fail(info.error());
        }
        std::unique_ptr<Deflate64Entry> method9;
        if (listed) {
            const ZipDirectoryEntry& stored = listed->stored;
            const std::string& local_name = listed->local_name;
            if (checked_names) {
                // The name libarchive handed ends at the NUL; what follows would go unchecked.
                if (stored.name.find('\0') != std::string::npos)
                    return refused_entry(stored.name, "control character");
                // libarchive hands the local header's name; what zip tools list is the directory's.
                if (local_name != stored.name)
                    return refused_entry(stored.name,
                                         "its local header names it '" + escape_control_characters(local_name) + "'");
                if (!hands_the_stored_name(stored.name, info->name))
                    return read_two_ways("la entrada '" + escape_control_characters(stored.name) + "' se lee como '" +
                                         escape_control_characters(info->name) + "'");
            }
            // The decoder is made for method 9 entries in both kinds of walk, since a visitor may
            // read the entry either way.
            if (stored.method == 9) method9 = std::make_unique<Deflate64Entry>(random_access(), stored);
        }
        // The stream borrows `info` and the decoder, which live only until this loop iteration
        // ends.
        EntryStream stream{a, *info, method9.get()};
        auto visit = visitor(*info, stream);
        if (!visit) return fail(visit.error());
        // A visitor that stops ends the walk with success, before the end-of-archive check on
        // unhanded listed entries.
        if (*visit == Visit::stop) return success();
    }
}

Result<std::vector<EntryInfo>> ArchiveReader::entries() const {
    std::vector<EntryInfo> out;
    KELO_TRY(visit([&](const EntryInfo& info, EntryStream&) -> Result<Visit> {
        out.push_back(info);
        return Visit::next;
    }));
    return out;
}

Result<std::optional<EntryInfo>> ArchiveReader::find(std::string_view name) const {
    std::optional<EntryInfo> found;
    KELO_TRY(visit([&](const EntryInfo& info, EntryStream&) -> Result<Visit> {
        // Only the first entry with the exact name is returned.
        if (info.name != name) return Visit::next;
        found = info;
        return Visit::stop;
    }));
    return found;
}

Result<std::optional<std::string>> ArchiveReader::read(std::string_view name) const {
    std::optional<std::string> contents;
    KELO_TRY(visit([&](const EntryInfo& info, EntryStream& stream) -> Result<Visit> {
        if (info.name != name) return Visit::next;
        auto bytes = stream.read_all();
        if (!bytes) return fail(bytes.error());
        contents = std::move(*bytes);
        return Visit::stop;
    }));
    return contents;
}

Result<std::optional<std::string>> ArchiveReader::read_text(std::string_view name) const {
    auto bytes = read(name);
    if (!bytes) return fail(bytes.error());
    // An absent entry stays absent without a UTF-8 check; only present bytes are validated.
    if (*bytes && !is_valid_utf8(**bytes)) return fail("stream did not contain valid UTF-8");
    return std::move(*bytes);
}

}  // namespace kelo::archive
