// Java runtime archives as the Adoptium API serves them, each holding <top>/bin/java: a fake
// program that prints the given version, executable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/fixture_server.h"

namespace kelo::test {

std::string java_runtime_tar_gz(std::string_view version);
std::string java_runtime_zip(std::string_view version);

// The Adoptium path of a runtime for the major, Linux x64.
std::string adoptium_runtime_path(std::uint32_t major);

// The runtime path redirects to /files/jre-<major>, which serves `archive`.
void route_adoptium_runtime(FixtureServer& server, std::uint32_t major, std::string archive);

}  // namespace kelo::test
