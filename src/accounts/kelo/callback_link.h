// The sign-in callback link, kelo-launcher://auth/callback (or the earlier brand's scheme with
// the same host and path), and the three slots its query fills.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelo::accounts::kelo {

inline constexpr std::string_view kCallbackAddress = "kelo-launcher://auth/callback";

// An address of the form scheme ":" ...; the scheme is letters, digits, "+", "-" and ".",
// starting with a letter.
bool is_url(std::string_view text);

// The query (without "?", empty when there is none) of a callback link; none for any other
// address.
std::optional<std::string> callback_query(std::string_view url);

struct CallbackSlots {
    std::optional<std::string> token;  // `token` or `access_token`, the later one wins
    std::optional<std::string> error;  // `error` or `error_description`, the later one wins
    std::string provider = "discord";
};

// Keys exact; values decoded as form data ("+" a space, percent escapes undone). An empty
// value still fills its slot.
CallbackSlots read_callback_slots(std::string_view query);

}  // namespace kelo::accounts::kelo
