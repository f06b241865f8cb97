#include "base/unreadable_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>

#include "base/os_error.h"

namespace kelo {
namespace {

std::filesystem::path kept(const std::filesystem::path& path, std::filesystem::path target) {
    std::cerr << "kept unreadable " << path.string() << " as " << target.string() << "\n";
    return target;
}

}  // namespace

Result<std::filesystem::path> move_aside(const std::filesystem::path& path, std::int64_t unix_seconds) {
    const std::string base = path.string() + ".unreadable-" + std::to_string(unix_seconds);
    for (int attempt = 1; attempt < 1000; ++attempt) {
        std::filesystem::path target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        // A hard link never replaces an existing name; the old name goes once the new one holds.
        if (::link(path.c_str(), target.c_str()) == 0) {
            if (::unlink(path.c_str()) != 0) return fail(os_error_text(errno));
            return kept(path, std::move(target));
        }
        if (errno == EEXIST) continue;
        // Without hard links (some file systems), a rename after checking the name.
        std::error_code ec;
        if (std::filesystem::exists(target, ec)) continue;
        if (std::rename(path.c_str(), target.c_str()) != 0) return fail(os_error_text(errno));
        return kept(path, std::move(target));
    }
    return fail("no free name beside " + path.string());
}

}  // namespace kelo
