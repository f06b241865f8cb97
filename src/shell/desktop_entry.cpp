#include "shell/desktop_entry.h"

namespace kelo::shell {

namespace {

// Quoting in freedesktop desktop entries: double quotes, with ", `, $ and \ escaped,
// and the backslashes doubled again for the value's own escapes.
std::string quoted_exec_argument(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$') out += "\\\\";
        if (c == '\\') out += "\\\\\\";
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string render_desktop_entry(const std::string& executable, const std::vector<std::string>& schemes) {
    std::string mime;
    for (const auto& s : schemes) mime += "x-scheme-handler/" + s + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kelo Launcher\n"
           "Comment=Kelo Launcher - A modern cross-platform Minecraft launcher\n"
           "Exec=" +
           quoted_exec_argument(executable) +
           " %u\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "Categories=Game;\n"
           "MimeType=" +
           mime + "\n";
}

}  // namespace kelo::shell
