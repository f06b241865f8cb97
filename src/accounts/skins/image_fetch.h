// Fetches images whose addresses come from outside data (a decoded texture description, a
// service): http or https only, 20 seconds at most, and no more than 1 MiB of body. Anything
// else is no image.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "net/http_client.h"

namespace kelo::accounts::skins {

inline constexpr std::size_t kMaxImageBytes = std::size_t{1} << 20;
inline constexpr net::BodyLimit kImageBody{kMaxImageBytes, "The skin or cape image"};
// The session server's profile: a few hundred bytes of JSON.
inline constexpr net::BodyLimit kSessionProfileBody{std::size_t{1} << 20, "The session server's profile"};
inline constexpr std::chrono::seconds kImageTimeout{20};

// No user agent, no token, the 20-second time-out.
Result<net::HttpClient> image_client();

bool is_web_address(std::string_view url);

// The body of a 2xx answer, or none: another scheme, a failed request, another status, a
// body cut short or larger than the cap.
std::optional<std::string> fetch_image(const net::HttpClient& client, std::string_view url);

// "data:image/png;base64," and the standard base64 of the bytes.
std::string png_data_address(std::string_view bytes);

}  // namespace kelo::accounts::skins
