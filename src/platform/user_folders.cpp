/*
 * Resolves the home and XDG base folders from an Environment. Every value must be non-empty and
 * absolute; config and data fall back to fixed folders below HOME, while the runtime folder has no
 * fallback.
 */
#include "platform/user_folders.h"

namespace kelo::platform {
namespace {

std::optional<std::filesystem::path> absolute_variable(const Environment& environment, std::string_view name) {
    auto value = environment.get(name);
    // A value that does not start with '/' is treated as unset, not resolved against the working
    // folder.
    if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
    return std::filesystem::path(*value);
}

std::optional<std::filesystem::path> xdg_folder(const Environment& environment, std::string_view name,
                                                const std::filesystem::path& below_home) {
    if (auto folder = absolute_variable(environment, name)) return folder;
    // With XDG_CONFIG_HOME unset and HOME=/home/u, config_home gives /home/u/.config.
    if (auto home = home_dir(environment)) return *home / below_home;
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> home_dir(const Environment& environment) {
    return absolute_variable(environment, "HOME");
}

std::optional<std::filesystem::path> config_home(const Environment& environment) {
    return xdg_folder(environment, "XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> data_home(const Environment& environment) {
    return xdg_folder(environment, "XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> runtime_dir(const Environment& environment) {
    return absolute_variable(environment, "XDG_RUNTIME_DIR");
}

}  // namespace kelo::platform
