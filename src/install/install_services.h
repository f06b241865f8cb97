// What the install steps reach the network with: the shared client and the endpoint table.
#pragma once

#include <string>

#include "install/loaders/maven_repositories.h"
#include "install/shared_http_client.h"
#include "net/endpoints.h"

namespace kelo::install {

struct InstallServices {
    const InstallClient& client;
    const net::Endpoints& endpoints;

    // A maven repository's URL, ending with "/", ready for a maven path.
    std::string repository(net::Endpoint endpoint) const {
        return endpoints.url(endpoint, maven_repository_path(endpoint));
    }
};

}  // namespace kelo::install
