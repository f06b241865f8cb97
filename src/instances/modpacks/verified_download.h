// One pack file downloaded to its place in the instance: streamed to a sibling temporary file
// while its SHA-1 is computed, and renamed into place only when the hash matches, so memory
// stays fixed whatever the size and a wrong file is never seen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/temporary_sibling.h"
#include "instances/modpacks/background_write.h"
#include "instances/modpacks/import_cancel.h"
#include "net/client_settings.h"
#include "net/http_client.h"

namespace kelo::instances::modpacks {

// The launcher's user agent, a 120-second whole-request limit, and the install road's
// connect time-out and low-speed abort.
net::ClientSettings pack_download_settings();

// No user agent and no overall limit, but the install road's connect time-out and low-speed
// abort, so that a stalled server cannot hang an installation.
net::ClientSettings pack_request_settings();

// The expected hash against the lower-case hex of the computed one, ASCII case ignored.
bool sha1_matches(std::string_view expected, std::string_view actual);

// "404 Not Found"; "<unknown status code>" in place of a missing reason phrase.
std::string status_with_reason(int status);

// A pack's file is a content file; a file without a smaller bound is held to this.
inline constexpr net::BodyLimit kPackFileBody{std::uint64_t{1} << 30, "Un archivo del modpack",
                                              net::LimitLanguage::spanish};

// What the files of one installation share: the folders read once for leftovers of killed
// writes, and the thread that hashes and writes the bytes of large files.
struct PackWrites {
    StaleSiblings stale;
    BackgroundWrite background;
};

// The most a downloaded file may hold, and the text that refuses more.
struct SizeBound {
    std::uint64_t bytes = 0;
    std::string refusal;
};

// Fails with "No se pudo descargar {url}: {}" when the request cannot be sent, "La descarga
// de {url} respondió {status}" outside 200-299, the client's text for a broken body, and
// "Hash inválido para {url}" when a given SHA-1 (compared without ASCII case) differs. A
// `cancel` taken (not null) ends it between two reads of the body, with its text; a body past
// `bound` (not null), with the bound's text, as soon as more has come, and one past
// kPackFileBody with that limit's text. The files of one installation share `shared` (not
// null); without it, everything runs on the caller's thread.
Result<void> download_verified_file(const net::HttpClient& client, std::string_view url,
                                    const std::filesystem::path& target, std::string_view sha1,
                                    const ImportCancel* cancel = nullptr, const SizeBound* bound = nullptr,
                                    PackWrites* shared = nullptr);

}  // namespace kelo::instances::modpacks
