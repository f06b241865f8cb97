/*
 * Exposes the built-in KELO_VERSION text as a view, its trailing NUL dropped.
 */
#include "base/launcher_version.h"

#include "build_config.h"

namespace kelo {
namespace {

constexpr char kVersion[] = KELO_VERSION;

}  // namespace

std::string_view launcher_version() { return {kVersion, sizeof kVersion - 1}; }

}  // namespace kelo
