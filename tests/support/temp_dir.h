// A private temporary folder per test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelo::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes `content` to `path`, creating the parent folders.
void write_file(const std::filesystem::path& path, std::string_view content);
std::string read_file(const std::filesystem::path& path);

// The contents of every copy kept beside a store file (`<name>.<suffix>`, the temporary
// sibling excepted), in the order of their names.
std::vector<std::string> kept_copies(const std::filesystem::path& store);

// Every regular file in `folder` and below it.
std::vector<std::filesystem::path> files_below(const std::filesystem::path& folder);

// The temporary siblings of writes (`<name>.<tag>.tmp`) in `folder` and below it.
std::vector<std::filesystem::path> temporary_files_below(const std::filesystem::path& folder);

}  // namespace kelo::test
