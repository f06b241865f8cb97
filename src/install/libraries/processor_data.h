// The placeholder map of Forge and NeoForge installer processors, and the checks of whether a
// processor's declared outputs are already in place.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"

namespace kelo::install {

using ProcessorData = std::map<std::string, std::string, std::less<>>;

// SIDE, MINECRAFT_JAR, ROOT, MINECRAFT_VERSION and LIBRARY_DIR, then every key of the
// profile's `data` with its `client` value in its form: "[coordinate]" a library path, "'text'"
// a literal, "/data/..." a file under `root`, else the value as it stands. A later key
// replaces an earlier one.
Result<ProcessorData> build_processor_data(const Json& installer_profile, const std::filesystem::path& root);

// One `data` value in its form (see build_processor_data).
Result<std::string> processor_data_value(std::string_view value, const std::filesystem::path& root);

// Every "{KEY}" whose KEY is in `data` becomes its value, in one pass from left to right;
// substituted values are not scanned again and other braces stay.
std::string replace_data_placeholders(std::string_view text, const ProcessorData& data);

// An argument "[coordinate]" (after substitution) as its library path; others unchanged.
Result<std::string> processor_argument(std::string_view text, const std::filesystem::path& root);

// True when the processor need not run: it is not for the client side, or every declared
// output (`outputs`, and the argument after "--output" or "--out-jar") exists under
// `root`/libraries (absolute paths stand for themselves) and, where a 40-character SHA-1 is
// expected, has exactly that hash. A malformed processor is never done.
bool forge_processor_done(const Json& processor, const std::filesystem::path& root, const ProcessorData& data);

// False when the processor lists `sides` without "client".
bool processor_runs_on_client(const Json& processor);

}  // namespace kelo::install
