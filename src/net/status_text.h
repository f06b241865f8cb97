// Texts for answers whose status is a failure.
#pragma once

#include <string>
#include <string_view>

namespace kelo::net {

// The standard reason phrase ("Not Found"); empty for a code without one.
std::string_view reason_phrase(int status);

// "404 Not Found", or the bare code when it has no reason phrase.
std::string status_line_text(int status);

// The client's description of a refused answer: "HTTP status client error (404 Not Found)
// for url (http://...)", "server error" for 5xx.
std::string status_error_text(int status, std::string_view url);

}  // namespace kelo::net
