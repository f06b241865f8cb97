/*
 * Builds offline profiles whose id depends only on the name, so the same name always gives the
 * same id.
 */
#include "accounts/offline/offline_profile.h"

#include "base/uuid.h"
#include "net/url_encoding.h"

namespace kelo::accounts {

std::string percent_encode(std::string_view text) { return net::encode_path_segment(text); }

std::string offline_profile_id(std::string_view name) {
    const std::string ns = to_bytes(uuid_from_text(kUuidNamespaceOid));
    // The name's bytes are hashed as given, so names differing only in case get different ids.
    return uuid_hyphenated(uuid_v3(ns, "OfflinePlayer:" + std::string(name)));
}

Profile new_offline_profile(std::string_view name, const net::Endpoints& endpoints) {
    Profile profile;
    profile.id = offline_profile_id(name);
    profile.username = std::string(name);
    profile.microsoft = false;
    profile.skinPng = endpoints.url(net::Endpoint::skins_by_name, "/skin/" + percent_encode(name));
    return profile;
}

}  // namespace kelo::accounts
