/*
 * Maps a path's file extension, ignoring case, to a content type from a fixed table. Any path
 * without a known extension gets application/octet-stream.
 */
#include "shell/mime_types.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace kelo::shell {

namespace {

struct MimeType {
    std::string_view extension;
    std::string_view type;
};

constexpr MimeType mime_types[] = {
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"wasm", "application/wasm"},
    {"png", "image/png"},
    {"webp", "image/webp"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"txt", "text/plain; charset=utf-8"},
};

}  // namespace

std::string_view mime_type_for(std::string_view path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    // A dot before the last slash belongs to a folder name, so "a.b/c" has no extension. By
    // contrast, "x/y.PNG" yields "png", which maps to image/png.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "application/octet-stream";
    // A path ending in a dot, such as "file.", gives an empty extension, which matches no entry.
    std::string extension(path.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The table is scanned in order and the first matching extension wins.
    for (const auto& m : mime_types)
        if (m.extension == extension) return m.type;
    return "application/octet-stream";
}

}  // namespace kelo::shell
