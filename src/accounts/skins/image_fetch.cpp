/*
 * Builds the HTTP client used for skin and cape images and fetches them with a scheme check before
 * sending. Every failure turns into no image, so callers can go on without it.
 */
#include "accounts/skins/image_fetch.h"

#include <cctype>

#include "base/base64.h"

namespace kelo::accounts::skins {

Result<net::HttpClient> image_client() {
    net::ClientSettings settings;
    settings.timeout = kImageTimeout;
    return net::HttpClient::create(std::move(settings));
}

bool is_web_address(std::string_view url) {
    const auto lower_prefix = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (static_cast<char>(std::tolower(static_cast<unsigned char>(url[i]))) != prefix[i]) return false;
        return true;
    };
    return lower_prefix("http://") || lower_prefix("https://");
}

std::optional<std::string> fetch_image(const net::HttpClient& client, std::string_view url) {
    if (!is_web_address(url)) return std::nullopt;
    net::HttpRequest request;
    request.url = std::string(url);
    request.body_limit = kImageBody;
    auto answer = client.send(request);
    // A failed send, a status outside 200 to 299, or an over-limit body all give no image, with no
    // reason kept.
    if (!answer || answer->status < 200 || answer->status > 299) return std::nullopt;
    return std::move(answer->body);
}

std::string png_data_address(std::string_view bytes) { return "data:image/png;base64," + base64_encode(bytes); }

}  // namespace kelo::accounts::skins
