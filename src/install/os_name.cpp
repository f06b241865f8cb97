/*
 * Chosen at compile time; every platform except Windows and Apple reads as "linux".
 */
#include "install/os_name.h"

namespace kelo::install {

std::string_view current_os_name() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "osx";
#else
    return "linux";
#endif
}

}  // namespace kelo::install
