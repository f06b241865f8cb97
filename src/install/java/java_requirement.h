// The Java major version that a game version needs: 8, 17, 21 or 25.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "install/mc_version.h"

namespace kelo::install {

// From the installed version document's javaVersion.majorVersion when it has one, else from
// the version number. Never fails.
std::uint32_t required_java_major(const std::filesystem::path& data_dir, std::string_view version_id);

// A document's majorVersion: above 24 gives 25, 21-24 gives 21, 16-20 gives 17 (1.17 and
// 1.17.1 say 16, which Java 8 cannot run), lower gives 8.
std::uint32_t java_major_for_document(std::uint64_t major_version);

// The rule by version number, for versions without a readable document.
std::uint32_t java_major_for_version(const McVersion& version);

}  // namespace kelo::install
