/*
 * Extracts a URL's path through libcurl's URL API, with deleters that hand the parse handle and
 * the returned text back to libcurl.
 */
#include "net/url_parts.h"

#include <curl/curl.h>

#include <memory>

namespace kelo::net {
namespace {

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct PartFree {
    void operator()(char* part) const { curl_free(part); }
};

}  // namespace

std::optional<std::string> url_raw_path(std::string_view url) {
    std::unique_ptr<CURLU, UrlFree> parsed{curl_url()};
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    char* raw = nullptr;
    // Flags of 0 leave the path percent-encoded as given. A failure or a null result gives none.
    if (curl_url_get(parsed.get(), CURLUPART_PATH, &raw, 0) != CURLUE_OK || !raw) return std::nullopt;
    std::unique_ptr<char, PartFree> path{raw};
    return std::string(path.get());
}

}  // namespace kelo::net
