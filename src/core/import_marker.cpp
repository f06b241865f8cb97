#include "core/import_marker.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/held_file.h"
#include "base/random_tag.h"

namespace kelo::core {
namespace {

constexpr std::string_view kHead = "kelo-importing ";
constexpr std::size_t kTagDigits = 16;

}  // namespace

std::string import_marker_text(std::string_view id) {
    return std::string(kHead) + std::string(id) + " " + random_tag(kTagDigits) + "\n";
}

bool is_import_marker(int fd, std::string_view id) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    const std::size_t size = kHead.size() + id.size() + 1 + kTagDigits + 1;
    if (status.st_size != static_cast<off_t>(size)) return false;
    std::string text(size, '\0');
    if (::pread(fd, text.data(), size, 0) != static_cast<ssize_t>(size)) return false;
    const std::string_view view(text);
    return view.starts_with(kHead) && view.substr(kHead.size(), id.size()) == id &&
           view[kHead.size() + id.size()] == ' ' &&
           is_random_tag(view.substr(size - 1 - kTagDigits, kTagDigits), kTagDigits) && view.back() == '\n';
}

bool has_import_marker(const InstanceLayout& instance, std::string_view id) {
    const UniqueFd fd = open_to_probe(import_marker(instance));
    return fd && is_import_marker(fd.get(), id);
}

Result<void> refuse_import_marker(const InstanceLayout& instance, const std::filesystem::path& target) {
    const std::filesystem::path marker = import_marker(instance).lexically_normal();
    const std::filesystem::path relative = target.lexically_normal().lexically_relative(marker);
    if (!relative.empty() && *relative.begin() != "..")
        return fail("The name .kelo-importing is kept for the launcher's own use");
    return success();
}

}  // namespace kelo::core
