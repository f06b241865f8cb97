// How every front end takes a call's body before the dispatcher reads it: the window's bridge
// and the loopback test host apply these same limits and checks, so a body one refuses the
// other refuses too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/command_args.h"

namespace kelo::core {

// A call may carry a file's bytes as its whole body (Content-Type application/octet-stream);
// its other arguments then come as the percent-encoded JSON object of the header below.
inline constexpr std::string_view raw_body_type = "application/octet-stream";
inline constexpr std::string_view arguments_header = "Kelo-Arguments";
bool is_raw_body(std::string_view content_type);

// The largest body read: a JSON body is held as a document as well; a raw body is the bytes
// of a file such as a modpack archive.
inline constexpr std::size_t max_json_body = std::size_t{64} << 20;
inline constexpr std::size_t max_raw_body = std::size_t{1} << 30;
std::string body_too_large_text(bool raw);
// The most a front end reads of a call's body, and the refusal of a larger one (refused from
// its declared length, unread, or as soon as more has come): for a raw body the command's own
// bytes limit where that is lower, and its own refusal where it has one.
BytesLimit body_limit(bool raw, const BytesLimit& command);

// The arguments' text: a JSON object, or an empty body for none. Anything else, a body of
// blanks included, is refused.
Result<void> check_command_args(std::string_view body);

// The other arguments of a raw call: the header's text decoded, checked as above.
Result<std::string> arguments_from_header(std::string_view header);

}  // namespace kelo::core
