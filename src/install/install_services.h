// What the install steps reach the network with: the shared client and the endpoint table.
#pragma once

#include <string>

#include "install/shared_http_client.h"
#include "net/endpoints.h"

namespace kelo::install {

struct InstallServices {
    const InstallClient& client;
    const net::Endpoints& endpoints;

    // A repository base followed by "/", ready for a maven path.
    std::string repository(net::Endpoint endpoint) const { return endpoints.base(endpoint) + "/"; }
};

}  // namespace kelo::install
