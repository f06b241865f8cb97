// The texture description of a game profile at the session server: the "textures" property,
// base64 of a JSON object naming the skin (with its arm model) and the cape.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelo::accounts::skins {

struct Textures {
    std::optional<std::string> skin_url;
    bool slim = false;  // the skin's metadata model is exactly "slim"
    std::optional<std::string> cape_url;
};

// The session server's whole answer body; none when it is not JSON, has no readable
// "textures" property, or that property does not decode (base64, UTF-8, JSON).
std::optional<Textures> read_textures(std::string_view profile_body);

}  // namespace kelo::accounts::skins
