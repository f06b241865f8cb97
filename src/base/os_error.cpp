/*
 * Formats errno values as strerror text plus the number; error codes of system or generic category
 * go the same way, others give their message.
 */
#include "base/os_error.h"

#include <cstring>

namespace kelo {

std::string os_error_text(int error_number) {
    return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

std::string os_error_text(const std::error_code& error) {
    if (error.category() == std::system_category() || error.category() == std::generic_category())
        return os_error_text(error.value());
    return error.message();
}

}  // namespace kelo
