// The player's own launch commands: the pre-launch and post-exit hooks with their instance
// variables, the game's environment variables and the wrapper in front of the game.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace kelo::launch {

// Replaces $INST_NAME and $INST_ID (the version identifier), $INST_DIR and $INST_MC_DIR (the
// instance folder), $INST_JAVA_ARGS (the JVM arguments setting) and $INST_JAVA (the Java
// program) in one left-to-right pass. Each value is quoted for where it stands (single-quoted
// outside quotes, escaped inside "...", '\'' for its quotes inside '...'), so nothing in it can
// change what the command runs; inserted values are not searched again, and an escaped
// \$INST_... stays as written.
std::string expand_instance_variables(std::string_view command, std::string_view version_id,
                                      const std::filesystem::path& instance_dir, std::string_view java_path,
                                      std::string_view jvm_arguments);

// The text as one shell word: 'it'\''s'.
std::string shell_quote(std::string_view text);

// Runs `sh -c <command>` in the folder with the launcher's own streams and waits for it;
// the outcome is only logged ("[HOOK] ...").
void run_hook_command(std::string_view command, const std::filesystem::path& folder);

// NAME=VALUE pieces separated by line feeds and commas, trimmed; pieces without "=" or
// with a name other than [A-Za-z_][A-Za-z0-9_]* are skipped.
std::vector<std::pair<std::string, std::string>> parse_environment_variables(std::string_view text);

// The next usable pair of `rest`, which it consumes up to and including that pair's piece;
// none when no usable piece is left.
std::optional<std::pair<std::string, std::string>> next_environment_variable(std::string_view& rest);

// The wrapper's first word as the program, its other words, then the game's program and
// arguments; the game's folder and set variables carry over, its streams do not.
platform::Command wrap_command(std::string_view wrapper, const platform::Command& game);

}  // namespace kelo::launch
