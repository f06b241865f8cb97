/*
 * Builds offline credentials from a name-based version 3 uuid, so the same name always gets the
 * same id.
 */
#include "install/game_auth.h"

#include "base/uuid.h"

namespace kelo::install {

GameAuth offline_auth(std::string_view name) {
    std::string uuid = uuid_simple(uuid_v3({}, name));
    return GameAuth{uuid, uuid, std::string(name), "mojang", "{}"};
}

}  // namespace kelo::install
