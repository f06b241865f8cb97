// The command bridge's checks of one call from the page: who sent it, which command, which
// arguments. The page calls a command with a POST to ipc://localhost/<command name>.
#pragma once

#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace kelo::shell {

inline constexpr std::string_view app_scheme = "kelo";
inline constexpr std::string_view app_origin = "kelo://localhost";
inline constexpr std::string_view ipc_scheme = "ipc";

// "scheme://host[:port]" of an absolute address; empty when it has none.
std::string origin_of(std::string_view uri);

// Calls are taken only from the application's own page, in its top frame: the request's
// Origin must be the application's origin (a sandboxed frame sends "null", a foreign page
// its own origin), and the web view must still show a page of that origin.
Result<void> check_bridge_caller(std::string_view origin_header, std::string_view page_uri);

// The command name from the request path ("/plugin%3Awindow%7Cminimize").
Result<std::string> command_name_from_path(std::string_view path);

// The arguments of a shell command, read by the rules of `core::check_command_args`.
Result<Json> parse_command_args(std::string_view body);

}  // namespace kelo::shell
