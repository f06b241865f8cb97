/*
 * Writes a desktop entry that runs the current executable into the user's applications folder,
 * rewriting the file only when its text differs from the rendered entry. It then makes that entry
 * the default handler of each scheme's x-scheme-handler type. Each failure either ends the
 * function quietly or ends it with one line on standard error, and the program's start is never
 * stopped.
 */
#include "shell/gtk/url_scheme_registration.h"

#include <gio/gdesktopappinfo.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/whole_file.h"
#include "shell/desktop_entry.h"
#include "shell/gtk/gobject_ptr.h"

namespace kelo::shell {

namespace fs = std::filesystem;

void register_url_schemes(const std::vector<std::string>& schemes) {
    std::error_code ec;
    // /proc/self/exe names the running binary. When the link cannot be read there is no command to
    // put in the entry, so nothing is registered.
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    const fs::path folder = fs::path(g_get_user_data_dir()) / "applications";
    const fs::path file = folder / desktop_entry_name;
    const std::string entry = render_desktop_entry(executable.string(), schemes);

    // A FIFO or a device at the name is refused, never waited on or written through; an entry
    // is a few hundred bytes, so a larger file is one that cannot be read.
    constexpr std::uint64_t kEntryLimit = std::uint64_t{1} << 20;
    const auto current = read_whole_file(file, {.size_limit = kEntryLimit});
    // A file that does not exist just means there is nothing to compare against. Any other read
    // failure stops here, before the existing file could be overwritten.
    if (!current && fs::symlink_status(file, ec).type() != fs::file_type::not_found) {
        std::fprintf(stderr, "Deep links: cannot read %s: %s\n", file.c_str(), current.error().c_str());
        return;
    }
    // An entry that matches byte for byte is left untouched, so an unchanged entry is not
    // rewritten on every start.
    if (!current || *current != entry) {
        fs::create_directories(folder, ec);
        std::ofstream out(file, std::ios::trunc);
        out << entry;
        if (!out.flush()) {
            std::fprintf(stderr, "Deep links: cannot write %s\n", file.c_str());
            return;
        }
    }

    GObjectPtr<GDesktopAppInfo> info{g_desktop_app_info_new_from_filename(file.c_str())};
    if (!info) return;
    // Each scheme is set on its own: a failure for one is reported and the remaining schemes are
    // still tried.
    for (const auto& scheme : schemes) {
        const std::string type = "x-scheme-handler/" + scheme;
        GError* raw = nullptr;
        if (!g_app_info_set_as_default_for_type(G_APP_INFO(info.get()), type.c_str(), &raw)) {
            GErrorPtr error{raw};
            std::fprintf(stderr, "Deep links: %s\n", error ? error->message : type.c_str());
        }
    }
}

}  // namespace kelo::shell
