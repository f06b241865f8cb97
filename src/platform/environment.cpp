#include "platform/environment.h"

#include <cstdlib>

namespace kelo::platform {

std::optional<std::string> SystemEnvironment::get(std::string_view name) const {
    // The launcher never changes its own environment, so reading it needs no lock.
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace kelo::platform
