// The Java command that starts the game, built from an installed launch context: JVM
// arguments, class path, main class, game arguments, placeholders and window features.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/result.h"
#include "launch/argument_list.h"
#include "platform/process.h"

namespace kelo::install {
struct Launcher;
}

namespace kelo::launch {

using PlaceholderMap = std::map<std::string, std::string>;

// Every "${key}" whose key is in the map becomes its value, in one left-to-right pass:
// inserted values are not searched again, unknown placeholders stay as written.
std::string substitute_placeholders(std::string_view text, const PlaceholderMap& values);

// Fails with "Please install a version before launching" without a version document, and
// with a message naming the fault for a document of the wrong shape. The command has the
// Java program, the arguments and the game folder; streams and environment are the caller's.
Result<platform::Command> build_launch_command(const install::Launcher& launcher);

}  // namespace kelo::launch
