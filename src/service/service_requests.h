// Every request the back end sends to the maker's service under the `api` endpoint, with the
// token it carries. Accounts, content, CurseForge resolves and the updater's endpoint all build
// theirs here; the interface's own requests (configuration probe, account link, advert) are
// the interface's.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "net/endpoints.h"
#include "net/http_message.h"

namespace kelo::service {

enum class ServiceToken { none, session, account, link };

struct ServiceRequest {
    std::string_view method;
    std::string_view path;  // a trailing "/" takes one more path segment
    ServiceToken token;
};

inline constexpr ServiceRequest kDeviceStart{"POST", "/auth/microsoft/device/start", ServiceToken::none};
inline constexpr ServiceRequest kDevicePoll{"GET", "/auth/microsoft/device/poll/", ServiceToken::none};
inline constexpr ServiceRequest kSessionRefresh{"POST", "/auth/microsoft/refresh", ServiceToken::session};
inline constexpr ServiceRequest kMicrosoftLogout{"POST", "/auth/microsoft/logout", ServiceToken::session};
inline constexpr ServiceRequest kSkinUpload{"POST", "/auth/microsoft/skin", ServiceToken::session};
inline constexpr ServiceRequest kCapeList{"GET", "/auth/microsoft/capes", ServiceToken::session};
inline constexpr ServiceRequest kActiveCape{"POST", "/auth/microsoft/capes/active", ServiceToken::session};
inline constexpr ServiceRequest kAccountMe{"GET", "/auth/me", ServiceToken::account};
inline constexpr ServiceRequest kAccountLogin{"GET", "/auth/login/", ServiceToken::none};
inline constexpr ServiceRequest kAccountLogout{"POST", "/auth/logout", ServiceToken::account};
inline constexpr ServiceRequest kLauncherConfig{"GET", "/launcher/config", ServiceToken::none};
inline constexpr ServiceRequest kContentSearch{"GET", "/launcher/content/search", ServiceToken::none};
inline constexpr ServiceRequest kContentProject{"GET", "/launcher/content/project", ServiceToken::none};
inline constexpr ServiceRequest kContentVersions{"GET", "/launcher/content/versions", ServiceToken::none};
inline constexpr ServiceRequest kCurseForgeFile{"GET", "/launcher/content/curseforge/file", ServiceToken::none};
inline constexpr ServiceRequest kLauncherUpdate{"GET", "/launcher/update", ServiceToken::none};

// The request with the `segment` (percent-encoded) after the path and, when given, the
// header "Authorization: Bearer <token>". No body.
net::HttpRequest service_request(const net::Endpoints& endpoints, const ServiceRequest& request,
                                 std::optional<std::string_view> bearer = std::nullopt,
                                 std::string_view segment = {});

}  // namespace kelo::service
