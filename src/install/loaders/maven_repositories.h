// Where each maven repository lives on its host: the path, in full, that every library and
// installer path of that repository starts with.
#pragma once

#include <string_view>

#include "net/endpoints.h"

namespace kelo::install {

// "/releases/" for NeoForge, "/repository/release/" for Quilt, "/" for the others.
constexpr std::string_view maven_repository_path(net::Endpoint endpoint) {
    switch (endpoint) {
        case net::Endpoint::neoforge_maven: return "/releases/";
        case net::Endpoint::quilt_maven: return "/repository/release/";
        default: return "/";
    }
}

}  // namespace kelo::install
