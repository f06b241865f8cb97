/*
 * Moves an unreadable file to a free name beside it and lists the names moved that way. move_aside
 * tries the base name, then the base with -2 up to -999. kept_aside parses those same suffixes
 * back with copy_order to sort the copies by seconds and then by copy number.
 */
#include "base/unreadable_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/os_error.h"

namespace kelo {
namespace {

std::filesystem::path kept(const std::filesystem::path& path, std::filesystem::path target) {
    std::cerr << "kept unreadable " << path.string() << " as " << target.string() << "\n";
    return target;
}

std::optional<std::int64_t> whole_number(std::string_view digits) {
    std::int64_t value = 0;
    // At most 18 digits, so the value always fits in std::int64_t; the end check refuses trailing
    // text such as "12x".
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// "<seconds>" or "<seconds>-<n>", as move_aside names its copies: (seconds, n), the first 1.
std::optional<std::pair<std::int64_t, std::int64_t>> copy_order(std::string_view suffix) {
    // For example "500-3" gives (500, 3) and "500" gives (500, 1); "500-1" is refused, since the
    // first copy carries no number.
    const auto dash = suffix.find('-');
    auto seconds = whole_number(suffix.substr(0, dash));
    if (!seconds) return std::nullopt;
    if (dash == std::string_view::npos) return std::pair{*seconds, std::int64_t{1}};
    auto copy = whole_number(suffix.substr(dash + 1));
    if (!copy || *copy < 2) return std::nullopt;
    return std::pair{*seconds, *copy};
}

}  // namespace

std::vector<std::filesystem::path> kept_aside(const std::filesystem::path& path) {
    const std::string prefix = path.filename().string() + ".unreadable-";
    std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, std::filesystem::path>> found;
    std::error_code ec;
    // A folder that can't be read, or an error part-way through, ends the listing with what was
    // found so far.
    std::filesystem::directory_iterator entries(path.has_parent_path() ? path.parent_path() : ".", ec);
    for (; !ec && entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
        const std::string name = entries->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        auto order = copy_order(std::string_view(name).substr(prefix.size()));
        std::error_code type_ec;
        // is_regular_file follows links, so the separate is_symlink test is what leaves links out.
        if (!order || !entries->is_regular_file(type_ec) || entries->is_symlink(type_ec)) continue;
        found.emplace_back(*order, path.parent_path() / name);
    }
    // Pairs sort by seconds, then by copy number, so (500, 3) comes after (500, 2) and before
    // (501, 1).
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> paths;
    for (auto& [order, file] : found) paths.push_back(std::move(file));
    return paths;
}

Result<std::filesystem::path> move_aside(const std::filesystem::path& path, std::int64_t unix_seconds) {
    const std::string base = path.string() + ".unreadable-" + std::to_string(unix_seconds);
    // Attempt 1 uses the bare base name; attempts 2 to 999 append their number.
    for (int attempt = 1; attempt < 1000; ++attempt) {
        std::filesystem::path target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        // A hard link never replaces an existing name; the old name goes once the new one holds.
        if (::link(path.c_str(), target.c_str()) == 0) {
            if (::unlink(path.c_str()) != 0) return fail(os_error_text(errno));
            return kept(path, std::move(target));
        }
        // Any error other than EEXIST falls through to the rename path below.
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
