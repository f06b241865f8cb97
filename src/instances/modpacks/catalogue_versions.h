// The content service's list of a project's versions, as the modpack command asks for it.
// Follows the content-service request rules of the content commands, whose
// `fetch_content_versions` this stands in for until both share one.
#pragma once

#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "net/endpoints.h"

namespace kelo::instances::modpacks {

// GET {api}/launcher/content/versions?provider=&project_id=&game_version=&loader=; fails with
// "No se pudieron consultar las versiones: {}" when not sent, "API de contenido respondio {}:
// {}" outside 200-299 (the first 300 characters of the body), or the JSON reader's text.
Result<Json> fetch_catalogue_versions(const net::Endpoints& endpoints, std::string_view provider,
                                      std::string_view project_id, std::string_view game_version,
                                      std::string_view loader);

}  // namespace kelo::instances::modpacks
