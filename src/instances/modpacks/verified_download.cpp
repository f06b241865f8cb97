/*
 * Downloads one pack file into a sibling temporary file while hashing it, and commits that file
 * over the target only after a 2xx status and a matching SHA-1, when one is given. The first 64
 * KiB are hashed and written on the caller's thread. Past them, the hasher and file are handed to
 * the installation's shared BackgroundWrite and each chunk is pushed to it; if it cannot be had,
 * everything stays inline. The Release guard finishes the writer on every way out, and the small
 * helpers give the hash comparison, status text and client settings the downloads use.
 */
#include "instances/modpacks/verified_download.h"

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "base/digest.h"
#include "base/os_error.h"
#include "base/temporary_sibling.h"
#include "core/http_client_factory.h"
#include "install/shared_http_client.h"
#include "instances/modpacks/background_write.h"
#include "net/status_text.h"

namespace kelo::instances::modpacks {

namespace fs = std::filesystem;

namespace {

// A file's first bytes are hashed and written as they come; past them, on the installation's
// writer thread while the rest arrives (a small file never hands it any).
constexpr std::uint64_t kInlineBytes = 64 * 1024;

}  // namespace

// Only `expected` is lowered, so `actual` must already be lower-case hex: "AB12" matches "ab12",
// but "ab12" does not match "AB12".
bool sha1_matches(std::string_view expected, std::string_view actual) {
    if (expected.size() != actual.size()) return false;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        char c = expected[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != actual[i]) return false;
    }
    return true;
}

// A status the phrase table knows reads as "404 Not Found"; an empty phrase gives "799 <unknown
// status code>".
std::string status_with_reason(int status) {
    const std::string_view reason = net::reason_phrase(status);
    return std::to_string(status) + " " +
           (reason.empty() ? std::string("<unknown status code>") : std::string(reason));
}

net::ClientSettings pack_request_settings() {
    // Only the connect time-out and the low-speed abort are copied from the install road's
    // settings; every other setting keeps its default.
    const net::ClientSettings road = install::shared_client_settings();
    net::ClientSettings settings;
    settings.connect_timeout = road.connect_timeout;
    settings.low_speed = road.low_speed;
    return settings;
}

net::ClientSettings pack_download_settings() {
    net::ClientSettings settings = pack_request_settings();
    settings.user_agent = core::launcher_user_agent();
    settings.timeout = std::chrono::seconds(120);
    settings.receive_buffer_bytes = 256 * 1024;  // fewer, larger reads and writes for big files
    return settings;
}

Result<void> download_verified_file(const net::HttpClient& client, std::string_view url, const fs::path& target,
                                    std::string_view sha1, const ImportCancel* cancel, const SizeBound* bound,
                                    PackWrites* shared) {
    std::error_code error;
    // The parent folder must exist before the temporary sibling can be created beside the target.
    fs::create_directories(target.parent_path(), error);
    if (error) return fail(os_error_text(error));
    std::optional<TemporarySibling> file;
    std::string write_error;
    Sha1Hasher hasher;
    std::uint64_t received = 0;
    BackgroundWrite* background = nullptr;  // once handed the file
    bool inline_only = false;               // no writer thread to be had
    // The writer lets go of the file and the hasher before they go, whatever the way out.
    struct Release {
        BackgroundWrite*& writer;
        // Declared after `file` and `hasher`, so it is destroyed before them and the writer stops
        // using them before they go.
        ~Release() {
            if (writer) (void)writer->finish();
        }
    } release{background};

    net::HttpRequest request;
    request.url = std::string(url);
    request.body_limit = kPackFileBody;
    // Whatever the status, the body goes to the temporary file, which only a success keeps.
    auto sent = client.send(request, [&](std::string_view chunk) {
        // Cancellation is checked on every chunk, before the chunk is counted or written.
        if (auto going_on = check_cancel(cancel); !going_on) {
            write_error = going_on.error();
            return false;
        }
        received += chunk.size();
        // The running total is tested before the chunk is written. With a bound of 1000 and chunks
        // of 600, the second chunk brings the total to 1200 and is refused unwritten.
        if (bound && received > bound->bytes) {
            write_error = bound->refusal;
            return false;
        }
        // The temporary file is made only when the first chunk arrives; a refused first chunk
        // leaves nothing on disk.
        if (!file) {
            auto created = TemporarySibling::create(target);
            if (!created) {
                write_error = created.error();
                return false;
            }
            file.emplace(std::move(*created));
        }
        // With 40 KiB chunks, the first chunk makes 40 KiB and stays inline; the second makes 80
        // KiB, so the writer takes over before that chunk is written. `inline_only` keeps a
        // refused handover from being tried again.
        if (received > kInlineBytes && !background && !inline_only) {
            if (shared && shared->background.begin(hasher, *file)) background = &shared->background;
            else inline_only = true;
        }
        auto written = [&]() -> Result<void> {
            if (background) return background->push(chunk);
            hasher.update(chunk);
            return file->write(chunk);
        }();
        // A false return stops the body; the text is kept for the checks after `send`.
        if (!written) write_error = written.error();
        return written.ok();
    });
    // Waits for the writer to drain. An error from the callback comes first and keeps its text
    // over the writer's.
    if (background) {
        auto drained = std::exchange(background, nullptr)->finish();
        if (!drained && write_error.empty()) write_error = drained.error();
    }
    // Errors from the callback are reported ahead of the client's result.
    if (!write_error.empty()) return fail(write_error);
    // Only a request that could not be sent gets the URL prefix; other client errors, such as a
    // body past kPackFileBody, keep the client's own text.
    if (!sent && sent.error_kind() == net::HttpErrorKind::request)
        return fail("No se pudo descargar " + std::string(url) + ": " + sent.error());
    if (!sent) return fail(sent.error());
    const int status = sent->status;
    if (status < 200 || status > 299)
        return fail("La descarga de " + std::string(url) + " respondió " + status_with_reason(status));
    // An empty body never reached the callback, so the file is made here and an empty target is
    // still committed.
    if (!file) {
        auto created = TemporarySibling::create(target);
        if (!created) return fail(created.error());
        file.emplace(std::move(*created));
    }
    // An empty `sha1` skips the check. Otherwise the file is committed only when the hash of every
    // byte received matches.
    if (!sha1.empty() && !sha1_matches(sha1, hasher.finish_hex()))
        return fail("Hash inválido para " + std::string(url));
    // With `shared`, the commit uses the installation's shared record of leftover siblings.
    KELO_TRY(file->commit(shared ? &shared->stale : nullptr));
    return success();
}

}  // namespace kelo::instances::modpacks
