/*
 * TempDir owns a fresh folder under the system temporary directory, created at construction and
 * removed with all its contents at destruction. The free functions write, read and list files in
 * such folders, throwing when a write or a read fails.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/temporary_sibling.h"
#include "base/whole_file.h"

namespace kelo::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelo-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the path it created.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Each directory is opened up before the iterator descends into it, so its contents can be
        // listed and deleted. Symlinks are skipped so no target outside the folder is changed.
        // Errors are swallowed, since a destructor must not throw.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& path, std::string_view content) {
    // Parent folders are created as needed.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path);
    if (!bytes) throw std::runtime_error("cannot read " + path.string() + ": " + bytes.error());
    return std::move(*bytes);
}

std::vector<std::string> kept_copies(const std::filesystem::path& store) {
    // Kept copies are siblings named after the store plus a dot, such as a.txt.1 beside a.txt;
    // temporary sibling names are left out.
    const std::string prefix = store.filename().string() + ".";
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(store.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && !is_temporary_sibling_name(name)) names.push_back(entry.path());
    }
    // Sorted as paths, so a.txt.10 comes before a.txt.2.
    std::sort(names.begin(), names.end());
    std::vector<std::string> contents;
    for (const auto& name : names) contents.push_back(read_file(name));
    return contents;
}

std::vector<std::filesystem::path> files_below(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // An error stops the walk silently and returns whatever was found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file()) found.push_back(it->path());
    return found;
}

std::vector<std::filesystem::path> temporary_files_below(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (is_temporary_sibling_name(it->path().filename().string())) found.push_back(it->path());
    return found;
}

}  // namespace kelo::test
