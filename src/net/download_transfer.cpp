/*
 * Sets up a libcurl easy handle for one attempt at one job and turns its callbacks into a result.
 * libcurl feeds the body to `on_body`, which checks the status on the first chunk, keeps a running
 * count against the size limit and writes through the `DownloadFileWriter`. `received` turns
 * libcurl's final code into success or failure and discards the file on failure; `store` then
 * checks the hash and commits. `failure_` carries the reason for a callback refusal over to
 * `received`.
 */
#include "net/download_transfer.h"

#include <algorithm>
#include <stdexcept>

#include "net/body_limit.h"
#include "net/curl_options.h"

namespace kelo::net {
namespace {

// Fewer, larger writes than libcurl's default of 16 KiB.
constexpr long kReceiveBuffer = 64 * 1024;
// A library, an asset or a client jar is some tens of MiB at most.
constexpr BodyLimit kJobFileBody{std::uint64_t{256} << 20, {}};

bool is_success(long status) { return status >= 200 && status <= 299; }

std::string status_text(long status, std::string_view url) {
    return "HTTP status " + std::to_string(status) + " for " + std::string(url);
}

}  // namespace

// For example "a\\b/c" becomes "a/b/c".
std::string download_url(std::string_view url) {
    std::string out(url);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

DownloadTransfer::DownloadTransfer(const DownloadJob& job, const ClientSettings& settings, LeftoverFiles* leftovers)
    : url_(download_url(job.url)), sha1_(job.sha1), writer_(job.path, leftovers), handle_(curl_easy_init()) {
    if (!handle_) throw std::runtime_error("curl_easy_init failed");
    CURL* h = handle_.get();
    auto applied = apply_client_settings(h, settings);
    if (!applied) throw std::runtime_error(applied.error());
    // The setter collects any option errors, which are checked only at the end through `result()`.
    CurlOptionSetter set(h);
    set(CURLOPT_URL, url_.c_str());
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_BUFFERSIZE, kReceiveBuffer);
    set(CURLOPT_ERRORBUFFER, error_buffer_);
    set(CURLOPT_WRITEFUNCTION, &DownloadTransfer::on_body);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    // A declared length past the limit is refused before the body (CURLE_FILESIZE_EXCEEDED).
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kJobFileBody.bytes));
    auto ready = set.result();
    if (!ready) throw std::runtime_error(ready.error());
}

std::size_t DownloadTransfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
    // libcurl passes the chunk's length as size times count.
    return static_cast<DownloadTransfer*>(self)->take_body({data, size * count});
}

std::size_t DownloadTransfer::take_body(std::string_view data) {
    // The status is known once the headers are in, so it is checked on the first chunk only; a 404
    // fails here before any file is created.
    if (!status_checked_) {
        const long status = response_code();
        if (!is_success(status)) {
            failure_ = status_text(status, url_);
            return CURL_WRITEFUNC_ERROR;
        }
        status_checked_ = true;
    }
    // Written as a subtraction because `received_` never exceeds the limit: with 268435000 bytes
    // received a 500-byte chunk exceeds the 456 left and is refused.
    if (data.size() > kJobFileBody.bytes - received_) {
        failure_ = body_limit_text(kJobFileBody, url_);
        return CURL_WRITEFUNC_ERROR;
    }
    received_ += data.size();
    auto written = writer_.write(data);
    if (!written) {
        failure_ = written.error();
        return CURL_WRITEFUNC_ERROR;
    }
    return data.size();
}

// 0 when no response has arrived.
long DownloadTransfer::response_code() const {
    long status = 0;
    curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::string DownloadTransfer::curl_error_text(CURLcode code) const {
    const std::string detail = error_buffer_[0] ? error_buffer_ : curl_easy_strerror(code);
    // Status 0 means no answer came at all; otherwise the answer broke off while it was being
    // read.
    if (response_code() == 0) return "Request to " + url_ + " failed: " + detail;
    return "Reading the answer of " + url_ + " failed: " + detail;
}

Result<void> DownloadTransfer::received(CURLcode code) {
    // Checked first: after a callback refusal libcurl reports only a generic write error, and the
    // recorded text says why.
    if (failure_) {
        writer_.discard();
        return fail(*failure_);
    }
    if (code == CURLE_FILESIZE_EXCEEDED) {
        writer_.discard();
        return fail(body_limit_text(kJobFileBody, url_));
    }
    if (code != CURLE_OK) {
        writer_.discard();
        return fail(curl_error_text(code));
    }
    // A response with no body never reaches `take_body`, so an empty 404 is caught here.
    const long status = response_code();
    if (!is_success(status)) {
        writer_.discard();
        return fail(status_text(status, url_));
    }
    return success();
}

Result<DownloadTransfer::Outcome> DownloadTransfer::store() {
    if (sha1_is_checked(sha1_)) {
        auto hex = writer_.sha1_hex();
        if (!hex) {
            writer_.discard();
            return fail(hex.error());
        }
        // Compared case for case: an upper-case expected hash gives `hash_mismatch`.
        if (*hex != sha1_) {
            writer_.discard();
            return Outcome::hash_mismatch;
        }
    }
    // A failed commit has already removed the temporary file inside `commit`.
    KELO_TRY(writer_.commit());
    return Outcome::stored;
}

}  // namespace kelo::net
