// Builds tar.gz archives and single gzip streams for tests, through libarchive's writer and
// zlib; names are written as given, so hostile names (absolute, "..", escaping links) can be made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kelo::test {

class TarGzBuilder {
public:
    TarGzBuilder& file(std::string name, std::string content, std::uint32_t mode = 0644);
    TarGzBuilder& directory(std::string name, std::uint32_t mode = 0755);
    TarGzBuilder& symlink(std::string name, std::string target);
    TarGzBuilder& hardlink(std::string name, std::string target);

    std::string bytes() const;
    void write(const std::filesystem::path& path) const;

private:
    enum class Kind { file, directory, symlink, hardlink };
    struct Entry {
        Kind kind;
        std::string name;
        std::string content;  // file contents or link target
        std::uint32_t mode;
    };
    std::vector<Entry> entries_;
};

// One gzip member holding `content`.
std::string gzip_bytes(const std::string& content);

}  // namespace kelo::test
