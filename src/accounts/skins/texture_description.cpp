/*
 * Turns a session-server profile answer into skin and cape addresses. read_textures finds the
 * property named "textures", base64-decodes its value, checks that the result is UTF-8, parses it
 * as JSON and picks three fields from it by path. member and text_at make each lookup give none,
 * instead of throwing, when a level is missing or of another kind.
 */
#include "accounts/skins/texture_description.h"

#include "base/base64.h"
#include "base/json.h"
#include "base/json_reader.h"
#include "base/utf8.h"

namespace kelo::accounts::skins {
namespace {

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Walks the keys in order, so {"textures", "SKIN", "url"} on a description with no SKIN entry
// gives none; a final value that is not a string also gives none.
std::optional<std::string> text_at(const Json& root, std::initializer_list<std::string_view> path) {
    const Json* at = &root;
    for (auto key : path) {
        at = member(*at, key);
        if (!at) return std::nullopt;
    }
    if (!at->is_string()) return std::nullopt;
    return at->get<std::string>();
}

}  // namespace

std::optional<Textures> read_textures(std::string_view profile_body) {
    auto profile = parse_json(profile_body);
    if (!profile) return std::nullopt;
    const Json* properties = member(*profile, "properties");
    if (!properties || !properties->is_array()) return std::nullopt;
    const Json* value = nullptr;
    // Only the first property named "textures" counts; later ones are never looked at.
    for (const auto& property : *properties) {
        const Json* name = member(property, "name");
        if (name && name->is_string() && name->get<std::string>() == "textures") {
            value = member(property, "value");
            break;
        }
    }
    if (!value || !value->is_string()) return std::nullopt;
    auto decoded = base64_decode(value->get<std::string>());
    if (!decoded || !is_valid_utf8(*decoded)) return std::nullopt;
    auto description = parse_json(*decoded);
    if (!description) return std::nullopt;

    Textures textures;
    textures.skin_url = text_at(*description, {"textures", "SKIN", "url"});
    // Compared as optionals, so a missing model gives false, as does any text other than "slim".
    textures.slim =
        text_at(*description, {"textures", "SKIN", "metadata", "model"}) == std::optional<std::string>("slim");
    textures.cape_url = text_at(*description, {"textures", "CAPE", "url"});
    return textures;
}

}  // namespace kelo::accounts::skins
