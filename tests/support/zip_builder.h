// Builds zip and jar archives for tests: entries with chosen compression methods, folders,
// unix modes and symbolic links, written byte by byte so that every method can be produced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelo::test {

enum class ZipMethod {
    stored,
    deflate,
    bzip2,
    lzma,
    xz,
    zstd,
    ppmd,       // compressed by Debian's 7zz, which stores content that does not shrink
    deflate64,  // compressed by Debian's 7zz, as ppmd
};

enum class ZipEntryKind { file, directory, symlink };

struct ZipEntry {
    std::string name;     // stored as given, byte for byte
    std::string content;  // file contents, or the target of a link
    ZipEntryKind kind = ZipEntryKind::file;
    ZipMethod method = ZipMethod::deflate;
    std::optional<std::uint32_t> unix_mode;  // permission bits; set means "made on unix"
    std::optional<bool> utf8_flag;           // default: set when the name is not ASCII
    bool corrupt_crc = false;                // records a wrong CRC-32
};

class ZipBuilder {
public:
    ZipBuilder& add(ZipEntry entry);
    ZipBuilder& file(std::string name, std::string content, ZipMethod method = ZipMethod::deflate,
                     std::optional<std::uint32_t> unix_mode = std::nullopt);
    ZipBuilder& directory(std::string name, std::optional<std::uint32_t> unix_mode = std::nullopt);
    ZipBuilder& symlink(std::string name, std::string target);
    // A deflated file whose headers record `declared` as its size instead of the true one.
    ZipBuilder& file_declaring_size(std::string name, std::string content, std::uint32_t declared);
    // A file that the central directory lists as `name` and its local header names `local_name`.
    ZipBuilder& file_named_locally(std::string name, std::string local_name, std::string content,
                                   ZipMethod method = ZipMethod::deflate);

    std::string bytes() const;
    void write(const std::filesystem::path& path) const;

private:
    std::vector<ZipEntry> entries_;
    std::vector<std::optional<std::uint32_t>> declared_sizes_;  // one per entry
    std::vector<std::optional<std::string>> local_names_;       // one per entry
};

// A zip that Debian's 7zz writes with `7zz a -tzip -mm=<method>`, holding the files (names
// relative, "/" for folders) in the given order.
std::string seven_zip_archive(const std::vector<std::pair<std::string, std::string>>& files,
                              const std::string& method);

// A jar: "META-INF/MANIFEST.MF" first, holding the given attributes after Manifest-Version.
ZipBuilder jar_builder(const std::vector<std::pair<std::string, std::string>>& manifest = {});

}  // namespace kelo::test
