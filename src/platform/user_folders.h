// The user's home folder and the XDG base folders, read from the environment.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/environment.h"

namespace kelo::platform {

// HOME; none when it is unset, empty or relative.
std::optional<std::filesystem::path> home_dir(const Environment& environment);

// XDG_CONFIG_HOME, else HOME/.config. A relative value counts as unset.
std::optional<std::filesystem::path> config_home(const Environment& environment);

// XDG_DATA_HOME, else HOME/.local/share. A relative value counts as unset.
std::optional<std::filesystem::path> data_home(const Environment& environment);

// XDG_RUNTIME_DIR; none when it is unset or relative (it has no fallback).
std::optional<std::filesystem::path> runtime_dir(const Environment& environment);

}  // namespace kelo::platform
