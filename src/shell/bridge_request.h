// The command bridge's checks of one call from the page: who sent it, which command, which
// arguments. The page calls a command with a POST to ipc://localhost/<command name>.
#pragma once

#include <cstddef>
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

// The arguments: a JSON object, or an empty body for none.
Result<Json> parse_command_args(std::string_view body);
// The same check without building the object, for a body the dispatcher reads itself.
Result<void> check_command_args(std::string_view body);

// A call may carry a file's bytes as its whole body (Content-Type application/octet-stream);
// its other arguments then come as the percent-encoded JSON object of the header below.
inline constexpr std::string_view raw_body_type = "application/octet-stream";
inline constexpr std::string_view arguments_header = "Kelo-Arguments";
bool is_raw_body(std::string_view content_type);

// The largest body read: a JSON body is held as a document as well; a raw body is the bytes
// of a file such as a modpack archive.
inline constexpr std::size_t max_json_body = std::size_t{64} << 20;
inline constexpr std::size_t max_raw_body = std::size_t{1} << 30;
std::size_t max_body(bool raw);
std::string body_too_large_text(bool raw);

// The other arguments of a raw call: the header's text decoded, a JSON object or nothing.
Result<std::string> arguments_from_header(std::string_view header);

}  // namespace kelo::shell
