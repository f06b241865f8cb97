// The identity one launch hands to the game.
#pragma once

#include <string>
#include <string_view>

namespace kelo::install {

struct GameAuth {
    std::string access_token;
    std::string uuid;
    std::string name;
    std::string user_type;
    std::string user_properties;

    bool operator==(const GameAuth&) const = default;
};

// The identity of an offline player: a name-based UUID of the name alone, 32 hex digits.
GameAuth offline_auth(std::string_view name);

}  // namespace kelo::install
