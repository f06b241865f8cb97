/*
 * Builds a script that sets window.__KELO_SERVICES__ to a frozen object of the API and skin-image
 * base addresses, dumped as ASCII-escaped JSON that replaces invalid UTF-8 instead of throwing.
 */
#include "shell/page_services.h"

#include "base/json.h"

namespace kelo::shell {

std::string page_services_script(const net::Endpoints& endpoints) {
    const Json services{{"api", endpoints.base(net::Endpoint::api)},
                        {"skinImages", endpoints.base(net::Endpoint::skin_images)}};
    return "window.__KELO_SERVICES__ = Object.freeze(" +
           services.dump(-1, ' ', true, Json::error_handler_t::replace) + ");";
}

}  // namespace kelo::shell
