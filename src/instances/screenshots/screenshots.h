// The screenshots of the data folder and of every instance, newest first, each image carried
// as a data address so the interface needs no file access of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "core/dispatcher.h"

namespace kelo::instances {

inline constexpr std::uint64_t kScreenshotSizeLimit = 15'728'640;  // 15 MiB; a file of this size is kept
inline constexpr std::size_t kScreenshotListLimit = 300;

struct ScreenshotInfo {
    std::string id;           // the full path
    std::string instance_id;  // "root" for the data folder's own folder
    std::string file_name;
    std::uint64_t modified = 0;  // seconds since 1970, 0 when earlier
    std::string data_url;
};

// "image/png" for png, "image/jpeg" for jpg and jpeg, "image/webp" for webp (the extension
// lower-cased); nothing for other names, names without an extension and names like ".png".
std::optional<std::string_view> screenshot_mime_type(std::string_view file_name);

// Looks at every candidate's metadata, sorts newest first (ties keep source order, then
// listing order) and reads only the files it answers, at most 300.
std::vector<ScreenshotInfo> collect_screenshots(const std::filesystem::path& data_dir);

// Moves the texts into the JSON value.
Json to_json(std::vector<ScreenshotInfo> screenshots);

void add_screenshot_commands(core::CommandTable& table);

}  // namespace kelo::instances
