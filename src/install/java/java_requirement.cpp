/*
 * Chooses the Java major a game version needs. It prefers the installed version document's
 * javaVersion.majorVersion and falls back to a rule on the parsed version number when the document
 * is missing, too large, not JSON, or lacks that field as an unsigned number. Both routes give
 * only 8, 17, 21 or 25.
 */
#include "install/java/java_requirement.h"

#include <string>

#include "base/json.h"
#include "base/json_reader.h"
#include "base/whole_file.h"
#include "core/data_layout.h"
#include "install/document_file.h"

namespace kelo::install {
namespace {

std::optional<std::uint64_t> document_major(const std::filesystem::path& path) {
    // A document over the size limit reads as absent and falls back to the version-number rule.
    auto text = read_whole_file(path, {.size_limit = kDocumentLimit});
    if (!text) return std::nullopt;
    auto document = parse_json(*text);
    if (!document || !document->is_object()) return std::nullopt;
    auto java = document->find("javaVersion");
    if (java == document->end() || !java->is_object()) return std::nullopt;
    auto major = java->find("majorVersion");
    // A negative, fractional or text majorVersion counts as absent.
    if (major == java->end() || !major->is_number_unsigned()) return std::nullopt;
    return major->get<std::uint64_t>();
}

}  // namespace

std::uint32_t java_major_for_document(std::uint64_t major_version) {
    // Examples: 25 gives 25, 22 gives 21, 16 gives 17, 8 gives 8.
    if (major_version > 24) return 25;
    if (major_version >= 21) return 21;
    if (major_version >= 16) return 17;
    return 8;
}

std::uint32_t java_major_for_version(const McVersion& version) {
    if (version.major > 25) return 25;
    // Any major other than 1, up to 25, gives 8.
    if (version.major != 1) return 8;
    if (version.minor > 25) return 25;
    if (version.minor >= 21) return 21;
    // 1.20.5 and later 1.20 patches need 21, while 1.20.4 falls through to 17.
    if (version.minor == 20 && version.patch > 4) return 21;
    if (version.minor >= 17) return 17;
    return 8;
}

std::uint32_t required_java_major(const std::filesystem::path& data_dir, std::string_view version_id) {
    if (auto major = document_major(core::DataLayout(data_dir).version_document(version_id)))
        return java_major_for_document(*major);
    return java_major_for_version(parse_mc_version(version_id));
}

}  // namespace kelo::install
