#include "instances/modpacks/pack_entry_path.h"

#include <string>

namespace kelo::instances::modpacks {
namespace {

namespace fs = std::filesystem;

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// A Windows drive or UNC prefix is refused too: the packs are made for every system.
bool has_drive_prefix(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

bool lies_below(const fs::path& base, const fs::path& path) {
    auto b = base.begin();
    auto p = path.begin();
    for (; b != base.end(); ++b, ++p) {
        if (p == path.end() || *b != *p) return false;
    }
    return true;
}

}  // namespace

Result<fs::path> join_pack_entry(const fs::path& base, std::string_view name) {
    if ((!name.empty() && (name.front() == '/' || name.front() == '\\')) || has_drive_prefix(name)) {
        if (has_drive_prefix(name) && name.size() > 2 && (name[2] == '/' || name[2] == '\\'))
            return fail("Invalid archive entry: absolute path " + quoted(name));
        if (name.starts_with("//") || name.starts_with("\\\\"))
            return fail("Invalid archive entry: absolute path " + quoted(name));
        return fail("Path traversal detected in archive entry: " + quoted(name));
    }
    fs::path relative;
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto end = name.find_first_of("/\\", start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..") return fail("Path traversal detected in archive entry: " + quoted(name));
        if (!part.empty() && part != ".") relative /= std::string(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const fs::path joined = (base / relative).lexically_normal();
    if (!lies_below(base.lexically_normal(), joined)) return fail("Archive entry " + quoted(name) + " escapes target directory");
    return joined;
}

bool is_instance_record(const fs::path& instance_dir, const fs::path& target) {
    return target.lexically_normal() == (instance_dir / "instance.json").lexically_normal();
}

}  // namespace kelo::instances::modpacks
