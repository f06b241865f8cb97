// Reads zip, tar.gz and single gzip archives through libarchive, from a file or from memory:
// lists entries in archive order, finds and reads one entry by its exact name, and visits every
// entry with its contents. A zip is what its one central directory lists (zip_listing.h):
// opening refuses, with "El zip {name} se lee de dos maneras: {why}", a zip that readers could
// take two ways, and each entry libarchive hands must be the next one listed, where the listing
// puts it. Zip entries of method 9 (Deflate64), which libarchive cannot decode, go to the
// decoder of this layer. A zip entry is what zip tools list, its central directory's name: one
// whose stored name holds a NUL (which libarchive would hand cut short) ends the visit with
// "Refused archive entry '{name}': control character" when it is reached, one whose local
// header (whose name libarchive hands out) stores another name, with "Refused archive entry
// '{name}': its local header names it '{local name}'", and one that libarchive hands under
// another name (from a Unicode path field, or from a file rewritten since it was opened), with
// "El zip {name} se lee de dos maneras: la entrada '{name}' se lee como '{handed}'"; control
// characters in names are written escaped. A reader is immutable; each operation reads the
// archive afresh, so one reader may be used from several threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "archive/zip_listing.h"
#include "base/result.h"

struct archive;  // libarchive's reader handle

namespace kelo::archive {

class Deflate64Entry;
struct RandomAccessBytes;

enum class EntryKind { file, directory, symlink, hardlink, other };

struct EntryInfo {
    std::string name;  // as stored; names flagged UTF-8 in a zip come NFC-normalised
    EntryKind kind = EntryKind::file;
    std::uint64_t size = 0;   // uncompressed size, 0 when the archive does not record it
    std::uint32_t mode = 0;   // permission bits (07777)
    std::string link_target;  // for symlinks and hard links
};

// The contents of the entry being visited; valid only inside the visitor call.
class EntryStream {
public:
    // Returns 0 at the end of the entry. A failed check (CRC, corrupt data) is an error.
    Result<std::size_t> read_some(char* buffer, std::size_t size);
    Result<std::string> read_all();
    // The whole entry when it holds at most `limit` bytes; absent when it holds more, found
    // without reading past the limit.
    Result<std::optional<std::string>> read_up_to(std::size_t limit);

    // After a failed read: whether it was the entry's CRC-32 that did not match.
    bool checksum_failed() const { return checksum_failed_; }

private:
    friend class ArchiveReader;
    EntryStream(struct ::archive* handle, const EntryInfo& info, Deflate64Entry* deflate64)
        : handle_(handle), info_(info), deflate64_(deflate64) {}
    struct ::archive* handle_;
    const EntryInfo& info_;
    Deflate64Entry* deflate64_;  // set for a zip entry of method 9, which libarchive cannot decode
    bool checksum_failed_ = false;
};

enum class Visit { next, stop };
using EntryVisitor = std::function<Result<Visit>(const EntryInfo&, EntryStream&)>;

class ArchiveReader {
public:
    // A file starting with the gzip magic is read as tar.gz, or else as one gzip stream whose
    // single entry is named "data"; anything else must be a zip with a central directory.
    // `shown_name` names the file in error texts instead of its path (for a copy the player
    // never saw, such as a staging file); empty: the path.
    static Result<ArchiveReader> open_file(const std::filesystem::path& path, std::string shown_name = {});
    static Result<ArchiveReader> open_memory(std::string bytes);

    // Entries in archive order: for a zip, the order of their local headers.
    Result<void> visit(const EntryVisitor& visitor) const;
    Result<std::vector<EntryInfo>> entries() const;

    // Exact, case-sensitive name match; absent when no entry has the name.
    Result<std::optional<EntryInfo>> find(std::string_view name) const;
    Result<std::optional<std::string>> read(std::string_view name) const;
    // As read, and the bytes must be valid UTF-8.
    Result<std::optional<std::string>> read_text(std::string_view name) const;

    // Names the archive in error texts: the shown name or the file path, or "archive in memory".
    std::string description() const;

private:
    enum class Format { zip, gzip };
    using Source = std::variant<std::filesystem::path, std::shared_ptr<const std::string>>;
    using Listing = std::shared_ptr<const std::vector<ZipListedEntry>>;
    ArchiveReader(Source source, Format format, std::string shown_name = {})
        : source_(std::move(source)), format_(format), shown_name_(std::move(shown_name)) {}
    static Result<ArchiveReader> opened(ArchiveReader reader);
    RandomAccessBytes random_access() const;
    // As visit; `checked_names` off walks the headers alone, leaving the name refusals to visits.
    Result<void> walk(const EntryVisitor& visitor, bool checked_names) const;
    Error read_two_ways(std::string_view why) const;

    Source source_;
    Format format_;
    std::string shown_name_;
    Listing listed_;  // a zip's, in the order libarchive hands them
};

}  // namespace kelo::archive
