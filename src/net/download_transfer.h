// One attempt at one download job on a libcurl easy handle: the answer's status is checked
// before any byte is kept, and the body, at most 256 MiB ("The response of {url} is larger
// than 256 MiB"), goes through a DownloadFileWriter.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "net/client_settings.h"
#include "net/curl_handles.h"
#include "net/download_file_writer.h"
#include "net/download_job.h"

namespace kelo::net {

class DownloadTransfer {
public:
    enum class Outcome { stored, hash_mismatch };

    // Throws when the handle cannot be made or set up.
    DownloadTransfer(const DownloadJob& job, const ClientSettings& settings, LeftoverFiles* leftovers = nullptr);
    DownloadTransfer(const DownloadTransfer&) = delete;
    DownloadTransfer& operator=(const DownloadTransfer&) = delete;

    CURL* handle() const { return handle_.get(); }

    // Called on the handle's thread once libcurl is done with it: the attempt's failure, or
    // success when the body is in and waits for `store`.
    Result<void> received(CURLcode code);

    // After a successful `received`, on any one thread: checks the hash and, when it matches
    // (or none is checked), puts the file in place. Touches no libcurl handle.
    Result<Outcome> store();

    // Removes what was written, without storing it.
    void discard() { writer_.discard(); }

private:
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
    std::size_t take_body(std::string_view data);
    std::string curl_error_text(CURLcode code) const;
    long response_code() const;

    std::string url_;
    std::string sha1_;
    DownloadFileWriter writer_;
    CurlEasy handle_;
    bool status_checked_ = false;
    std::uint64_t received_ = 0;
    std::optional<std::string> failure_;
    char error_buffer_[CURL_ERROR_SIZE] = {};
};

// The URL as it is requested: every "\" becomes "/".
std::string download_url(std::string_view url);

}  // namespace kelo::net
