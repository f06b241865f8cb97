#include "support/zip_builder.h"

#include <bzlib.h>
#include <fcntl.h>
#include <lzma.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

#include "support/temp_dir.h"

extern char** environ;

namespace kelo::test {
namespace {

void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

std::uint32_t get16(const std::string& in, std::size_t at) {
    return static_cast<std::uint8_t>(in.at(at)) | static_cast<std::uint8_t>(in.at(at + 1)) << 8;
}

std::uint32_t get32(const std::string& in, std::size_t at) { return get16(in, at) | get16(in, at + 2) << 16; }

std::string deflate_raw(const std::string& data) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&zs, data.size()) + 16, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

std::string bzip2_compress(const std::string& data) {
    unsigned int size = static_cast<unsigned int>(data.size() + data.size() / 100 + 600);
    std::string out(size, '\0');
    if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
                                 static_cast<unsigned int>(data.size()), 9, 0, 0) != BZ_OK)
        throw std::runtime_error("bzip2 compression failed");
    out.resize(size);
    return out;
}

// Zip's LZMA layout: SDK version (2 bytes), properties size (2 bytes), properties, raw stream.
std::string lzma_compress(const std::string& data) {
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 6)) throw std::runtime_error("lzma preset failed");
    lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::uint8_t props[5];
    if (lzma_properties_encode(filters, props) != LZMA_OK) throw std::runtime_error("lzma properties failed");
    std::string out;
    out.push_back(9);
    out.push_back(20);
    put16(out, 5);
    out.append(reinterpret_cast<const char*>(props), 5);
    std::string body(data.size() + data.size() / 2 + 1024, '\0');
    std::size_t written = 0;
    if (lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
                               reinterpret_cast<std::uint8_t*>(body.data()), &written, body.size()) != LZMA_OK)
        throw std::runtime_error("lzma compression failed");
    out.append(body, 0, written);
    return out;
}

std::string xz_compress(const std::string& data) {
    std::string out(lzma_stream_buffer_bound(data.size()), '\0');
    std::size_t written = 0;
    if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const std::uint8_t*>(data.data()),
                                data.size(), reinterpret_cast<std::uint8_t*>(out.data()), &written,
                                out.size()) != LZMA_OK)
        throw std::runtime_error("xz compression failed");
    out.resize(written);
    return out;
}

std::string zstd_compress(const std::string& data) {
    std::string out(ZSTD_compressBound(data.size()), '\0');
    const std::size_t written = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
    if (ZSTD_isError(written)) throw std::runtime_error("zstd compression failed");
    out.resize(written);
    return out;
}

void run_quietly_in(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error(argv[0] + " cannot be started (Debian package 7zip)");
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
}

// 7zz writes the stream of `method`; it is taken out of its single-entry zip.
std::string compress_with_7zz(const std::string& data, const char* method, std::uint16_t method_id) {
    const std::string zip = seven_zip_archive({{"entry", data}}, method);
    const std::size_t end = zip.rfind("PK\x05\x06");
    if (end == std::string::npos) throw std::runtime_error("7zz wrote no zip");
    const std::size_t central = get32(zip, end + 16);
    if (get16(zip, central + 10) != method_id)
        throw std::runtime_error(std::string("7zz stored the entry instead of using ") + method +
                                 ": give it content that compresses");
    const std::size_t compressed = get32(zip, central + 20);
    const std::size_t local = get32(zip, central + 42);
    const std::size_t start = local + 30 + get16(zip, local + 26) + get16(zip, local + 28);
    return zip.substr(start, compressed);
}

struct Encoded {
    std::uint16_t method;
    std::uint16_t flags;
    std::uint16_t version;
    std::string data;
};

Encoded encode(const ZipEntry& entry) {
    const std::string& c = entry.content;
    if (entry.kind != ZipEntryKind::file) return {0, 0, 10, c};
    switch (entry.method) {
        case ZipMethod::stored: return {0, 0, 10, c};
        case ZipMethod::deflate: return {8, 0, 20, deflate_raw(c)};
        case ZipMethod::deflate64: return {9, 0, 21, compress_with_7zz(c, "Deflate64", 9)};
        case ZipMethod::bzip2: return {12, 0, 46, bzip2_compress(c)};
        case ZipMethod::lzma: return {14, 0x0002, 63, lzma_compress(c)};  // end-of-stream marker present
        case ZipMethod::xz: return {95, 0, 63, xz_compress(c)};
        case ZipMethod::zstd: return {93, 0, 63, zstd_compress(c)};
        case ZipMethod::ppmd: return {98, 0, 63, compress_with_7zz(c, "PPMd", 98)};
    }
    throw std::logic_error("unknown zip method");
}

bool is_ascii(const std::string& text) {
    for (char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    return true;
}

}  // namespace

std::string seven_zip_archive(const std::vector<std::pair<std::string, std::string>>& files,
                              const std::string& method) {
    TempDir dir;
    std::vector<std::string> argv{"7zz", "a", "-tzip", "-mm=" + method, (dir / "out.zip").string()};
    std::filesystem::create_directories(dir / "in");
    for (const auto& [name, content] : files) {
        const auto path = dir / "in" / name;
        std::filesystem::create_directories(path.parent_path());
        write_file(path, content);
    }
    // Names are stored relative to the folder 7zz runs in.
    for (const auto& file : files) argv.push_back(file.first);
    run_quietly_in(argv, dir / "in");
    return read_file(dir / "out.zip");
}

ZipBuilder& ZipBuilder::add(ZipEntry entry) {
    entries_.push_back(std::move(entry));
    declared_sizes_.emplace_back();
    local_names_.emplace_back();
    return *this;
}

ZipBuilder& ZipBuilder::file_declaring_size(std::string name, std::string content, std::uint32_t declared) {
    file(std::move(name), std::move(content));
    declared_sizes_.back() = declared;
    return *this;
}

ZipBuilder& ZipBuilder::file_named_locally(std::string name, std::string local_name, std::string content,
                                           ZipMethod method) {
    file(std::move(name), std::move(content), method);
    local_names_.back() = std::move(local_name);
    return *this;
}

ZipBuilder& ZipBuilder::file(std::string name, std::string content, ZipMethod method,
                             std::optional<std::uint32_t> unix_mode) {
    return add({std::move(name), std::move(content), ZipEntryKind::file, method, unix_mode, {}, false});
}

ZipBuilder& ZipBuilder::directory(std::string name, std::optional<std::uint32_t> unix_mode) {
    return add({std::move(name), "", ZipEntryKind::directory, ZipMethod::stored, unix_mode, {}, false});
}

ZipBuilder& ZipBuilder::symlink(std::string name, std::string target) {
    return add({std::move(name), std::move(target), ZipEntryKind::symlink, ZipMethod::stored, 0777u, {}, false});
}

std::string ZipBuilder::bytes() const {
    std::string out;
    std::string central;
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        const ZipEntry& entry = entries_[index];
        const Encoded e = encode(entry);
        std::uint32_t crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size())));
        if (entry.corrupt_crc) crc ^= 0x5a5a5a5au;
        std::uint16_t flags = e.flags;
        if (entry.utf8_flag.value_or(!is_ascii(entry.name))) flags |= 0x0800;
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::string& local_name = local_names_[index] ? *local_names_[index] : entry.name;
        const auto fields = [&](std::string& s, const std::string& name) {
            put16(s, flags);
            put16(s, e.method);
            put16(s, 0);       // time
            put16(s, 0x0021);  // date: 1980-01-01
            put32(s, crc);
            put32(s, static_cast<std::uint32_t>(e.data.size()));
            put32(s, declared_sizes_[index].value_or(static_cast<std::uint32_t>(entry.content.size())));
            put16(s, static_cast<std::uint32_t>(name.size()));
            put16(s, 0);  // extra field length
        };
        put32(out, 0x04034b50);
        put16(out, e.version);
        fields(out, local_name);
        out += local_name;
        out += e.data;

        std::uint32_t external = entry.kind == ZipEntryKind::directory ? 0x10 : 0;
        std::uint16_t made_by = e.version;
        if (entry.unix_mode) {
            const std::uint32_t type = entry.kind == ZipEntryKind::directory ? S_IFDIR
                                       : entry.kind == ZipEntryKind::symlink ? S_IFLNK
                                                                             : S_IFREG;
            external |= (type | (*entry.unix_mode & 07777)) << 16;
            made_by |= 3 << 8;
        }
        put32(central, 0x02014b50);
        put16(central, made_by);
        put16(central, e.version);
        fields(central, entry.name);
        put16(central, 0);  // comment length
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, external);
        put32(central, offset);
        central += entry.name;
    }
    const auto central_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries_.size()));
    put16(out, static_cast<std::uint32_t>(entries_.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, central_offset);
    put16(out, 0);
    return out;
}

void ZipBuilder::write(const std::filesystem::path& path) const { write_file(path, bytes()); }

ZipBuilder jar_builder(const std::vector<std::pair<std::string, std::string>>& manifest) {
    std::string text = "Manifest-Version: 1.0\r\n";
    for (const auto& [key, value] : manifest) text += key + ": " + value + "\r\n";
    text += "\r\n";
    ZipBuilder jar;
    jar.directory("META-INF/");
    jar.file("META-INF/MANIFEST.MF", text);
    return jar;
}

}  // namespace kelo::test
