// Every request the back end sends to the maker's service under the `api` endpoint, with the
// token it carries. Accounts, content, CurseForge resolves and the updater's endpoint all build
// theirs here; the interface's own requests (configuration probe, account link, advert) are
// the interface's.
#pragma once

#include <array>
#include <cstdint>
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
    net::BodyLimit answer{};  // the most of the answer's body taken
};

constexpr net::BodyLimit answer_limit(std::uint64_t mib, std::string_view what) {
    return {mib << 20, what, net::LimitLanguage::spanish};
}

// The answers are JSON of some KiB; a cape list carries its images in base64, a content search
// at most 100 projects, a project its whole description, and a version list every file of a
// project's every version (thousands for the largest).
inline constexpr net::BodyLimit kSignInAnswer = answer_limit(1, "La respuesta del login de Microsoft");
inline constexpr net::BodyLimit kSessionAnswer = answer_limit(1, "La respuesta de la sesion de Microsoft");
inline constexpr net::BodyLimit kSkinAnswer = answer_limit(4, "La respuesta de la subida de la skin");
inline constexpr net::BodyLimit kCapesAnswer = answer_limit(4, "La respuesta de las capas");
inline constexpr net::BodyLimit kAccountAnswer = answer_limit(1, "La respuesta de la cuenta Kelo");
inline constexpr net::BodyLimit kConfigAnswer = answer_limit(1, "La respuesta de la configuracion");
inline constexpr net::BodyLimit kSearchAnswer = answer_limit(8, "La respuesta de la búsqueda de contenido");
inline constexpr net::BodyLimit kProjectAnswer = answer_limit(8, "La respuesta del proyecto");
inline constexpr net::BodyLimit kVersionsAnswer = answer_limit(32, "La respuesta de las versiones");
inline constexpr net::BodyLimit kFileAnswer = answer_limit(1, "La respuesta del archivo de CurseForge");
inline constexpr net::BodyLimit kUpdateAnswer{std::uint64_t{1} << 20, "The update endpoint's answer"};

inline constexpr ServiceRequest kDeviceStart{"POST", "/auth/microsoft/device/start", ServiceToken::none,
                                             kSignInAnswer};
inline constexpr ServiceRequest kDevicePoll{"GET", "/auth/microsoft/device/poll/", ServiceToken::none, kSignInAnswer};
inline constexpr ServiceRequest kSessionRefresh{"POST", "/auth/microsoft/refresh", ServiceToken::session,
                                                kSignInAnswer};
inline constexpr ServiceRequest kMicrosoftLogout{"POST", "/auth/microsoft/logout", ServiceToken::session,
                                                 kSessionAnswer};
inline constexpr ServiceRequest kSkinUpload{"POST", "/auth/microsoft/skin", ServiceToken::session, kSkinAnswer};
inline constexpr ServiceRequest kCapeList{"GET", "/auth/microsoft/capes", ServiceToken::session, kCapesAnswer};
inline constexpr ServiceRequest kActiveCape{"POST", "/auth/microsoft/capes/active", ServiceToken::session,
                                            kCapesAnswer};
inline constexpr ServiceRequest kAccountMe{"GET", "/auth/me", ServiceToken::account, kAccountAnswer};
inline constexpr ServiceRequest kAccountLogin{"GET", "/auth/login/", ServiceToken::none, kAccountAnswer};
inline constexpr ServiceRequest kAccountLogout{"POST", "/auth/logout", ServiceToken::account, kAccountAnswer};
inline constexpr ServiceRequest kLauncherConfig{"GET", "/launcher/config", ServiceToken::none, kConfigAnswer};
inline constexpr ServiceRequest kContentSearch{"GET", "/launcher/content/search", ServiceToken::none, kSearchAnswer};
inline constexpr ServiceRequest kContentProject{"GET", "/launcher/content/project", ServiceToken::none,
                                                kProjectAnswer};
inline constexpr ServiceRequest kContentVersions{"GET", "/launcher/content/versions", ServiceToken::none,
                                                 kVersionsAnswer};
inline constexpr ServiceRequest kCurseForgeFile{"GET", "/launcher/content/curseforge/file", ServiceToken::none,
                                                kFileAnswer};
inline constexpr ServiceRequest kLauncherUpdate{"GET", "/launcher/update", ServiceToken::none, kUpdateAnswer};

// The request with the `segment` (percent-encoded) after the path, its answer's limit and,
// when given, the header "Authorization: Bearer <token>". No body.
net::HttpRequest service_request(const net::Endpoints& endpoints, const ServiceRequest& request,
                                 std::optional<std::string_view> bearer = std::nullopt,
                                 std::string_view segment = {});

}  // namespace kelo::service
