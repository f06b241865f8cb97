/*
 * Opens addresses and files through GIO's default handler for a URI. open_path turns a path into
 * an absolute file: URI and passes it to launch_default, the same routine open_url uses. The
 * GError and the URI string come from GLib and are freed by the unique_ptr deleters below on every
 * return path.
 */
#include "platform/gio_opener.h"

#include <gio/gio.h>

#include <memory>
#include <string>

namespace kelo::platform {
namespace {

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct StringFree {
    void operator()(char* text) const { g_free(text); }
};

Result<void> launch_default(const char* uri) {
    GError* raw_error = nullptr;
    // A null launch context leaves GIO to pick its default one.
    const gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &raw_error);
    std::unique_ptr<GError, ErrorFree> error(raw_error);
    if (launched) return success();
    // When GIO reports failure without filling the error, the message is built from the URI.
    return fail(error ? std::string(error->message) : std::string("cannot open ") + uri);
}

}  // namespace

Result<void> GioOpener::open_url(std::string_view url) { return launch_default(std::string(url).c_str()); }

Result<void> GioOpener::open_path(const std::filesystem::path& path) {
    std::error_code ignored;
    // g_filename_to_uri accepts only absolute names. A failure of absolute() leaves an empty path,
    // which the conversion then rejects with its own error.
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    GError* raw_error = nullptr;
    std::unique_ptr<char, StringFree> uri(g_filename_to_uri(absolute.c_str(), nullptr, &raw_error));
    std::unique_ptr<GError, ErrorFree> error(raw_error);
    if (!uri) return fail(error ? std::string(error->message) : "cannot open " + path.string());
    return launch_default(uri.get());
}

}  // namespace kelo::platform
