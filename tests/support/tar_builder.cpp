/*
 * TarGzBuilder collects entries through chained calls and turns them into a gzip-compressed pax
 * tar only in bytes. There it writes each entry's header, plus data for files, into a fixed memory
 * buffer; write saves that result to disk. gzip_bytes separately makes a single gzip member with
 * zlib.
 */
#include "support/tar_builder.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <zlib.h>

#include <memory>
#include <stdexcept>

#include "support/temp_dir.h"

namespace kelo::test {
namespace {

struct WriterFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Throws on any code below ARCHIVE_OK, warnings included, with the writer's own error text.
void check(archive* a, int rc) {
    if (rc < ARCHIVE_OK) throw std::runtime_error(std::string("tar writer: ") + archive_error_string(a));
}

}  // namespace

TarGzBuilder& TarGzBuilder::file(std::string name, std::string content, std::uint32_t mode) {
    entries_.push_back({Kind::file, std::move(name), std::move(content), mode});
    return *this;
}

TarGzBuilder& TarGzBuilder::directory(std::string name, std::uint32_t mode) {
    entries_.push_back({Kind::directory, std::move(name), "", mode});
    return *this;
}

TarGzBuilder& TarGzBuilder::symlink(std::string name, std::string target) {
    // Links get fixed permissions; their target is carried in content.
    entries_.push_back({Kind::symlink, std::move(name), std::move(target), 0777});
    return *this;
}

TarGzBuilder& TarGzBuilder::hardlink(std::string name, std::string target) {
    entries_.push_back({Kind::hardlink, std::move(name), std::move(target), 0644});
    return *this;
}

std::string TarGzBuilder::bytes() const {
    std::unique_ptr<archive, WriterFree> writer{archive_write_new()};
    check(writer.get(), archive_write_set_format_pax_restricted(writer.get()));
    check(writer.get(), archive_write_add_filter_gzip(writer.get()));
    // The memory writer fills a fixed buffer and cannot grow the string. The buffer is therefore
    // sized up front: 1 MiB plus each entry's content and 4096 bytes of slack for headers.
    std::string out(1 << 20, '\0');
    for (const auto& e : entries_) out.resize(out.size() + e.content.size() + 4096);
    std::size_t used = 0;
    // used counts the bytes written so far.
    check(writer.get(), archive_write_open_memory(writer.get(), out.data(), out.size(), &used));
    for (const auto& e : entries_) {
        std::unique_ptr<archive_entry, EntryFree> entry{archive_entry_new()};
        archive_entry_set_pathname(entry.get(), e.name.c_str());
        archive_entry_set_perm(entry.get(), e.mode);
        // An mtime of zero makes the same entries always produce the same bytes.
        archive_entry_set_mtime(entry.get(), 0, 0);
        switch (e.kind) {
            case Kind::file:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.content.size()));
                break;
            case Kind::directory: archive_entry_set_filetype(entry.get(), AE_IFDIR); break;
            case Kind::symlink:
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                archive_entry_set_symlink(entry.get(), e.content.c_str());
                break;
            case Kind::hardlink:
                // A hard link is a regular entry that names its target, with no size and no data.
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_hardlink(entry.get(), e.content.c_str());
                break;
        }
        check(writer.get(), archive_write_header(writer.get(), entry.get()));
        // Data is written only for files that have some; a negative count is turned into a throw
        // carrying the writer's message.
        if (e.kind == Kind::file && !e.content.empty() &&
            archive_write_data(writer.get(), e.content.data(), e.content.size()) < 0)
            check(writer.get(), ARCHIVE_FATAL);
    }
    // Closing flushes the last blocks and the gzip trailer, so used is final only after this call.
    check(writer.get(), archive_write_close(writer.get()));
    out.resize(used);
    return out;
}

void TarGzBuilder::write(const std::filesystem::path& path) const { write_file(path, bytes()); }

std::string gzip_bytes(const std::string& content) {
    z_stream zs{};
    // Window bits of 15 plus 16 ask zlib for a gzip wrapper instead of a zlib one.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound plus slack lets a single Z_FINISH call complete the stream; any other result
    // leaves rc short of Z_STREAM_END.
    std::string out(deflateBound(&zs, content.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    zs.avail_in = static_cast<uInt>(content.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    // The stream is ended before the possible throw, so its memory is freed either way.
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("gzip failed");
    return out;
}

}  // namespace kelo::test
