/*
 * Request helpers over `HttpClient`. `fetch_text` loads a body into memory, refusing non-2xx
 * statuses and, when a 40-character SHA-1 is given, a wrong hash. `fetch_document` parses that
 * text as JSON, and `fetch_to_file` streams a body through a `DownloadFileWriter`, committing it
 * only on 2xx.
 */
#include "net/fetch.h"

#include "base/digest.h"
#include "base/json_reader.h"
#include "net/download_file_writer.h"
#include "net/download_transfer.h"

namespace kelo::net {
namespace {

bool is_success(int status) { return status >= 200 && status <= 299; }

}  // namespace

std::string status_failure_text(int status, std::string_view url) {
    return "HTTP status " + std::to_string(status) + " for " + std::string(url);
}

Result<std::string> fetch_text(const HttpClient& http, const std::string& url, const BodyLimit& limit,
                               std::string_view sha1) {
    // Backslashes are turned into slashes before the request, and messages name this rewritten
    // URL.
    const std::string target = download_url(url);
    KELO_TRY_ASSIGN(auto answer, http.get(target, limit));
    if (!is_success(answer.status)) return fail(status_failure_text(answer.status, target));
    // The hash is computed over the whole body in memory and compared case for case.
    if (sha1_is_checked(sha1) && sha1_hex(answer.body) != sha1)
        return fail("Downloaded file does not match its hash: " + target);
    return std::move(answer.body);
}

Result<Json> fetch_document(const HttpClient& http, const std::string& url, const BodyLimit& limit,
                            std::string_view sha1) {
    KELO_TRY_ASSIGN(const auto text, fetch_text(http, url, limit, sha1));
    return parse_json(text);
}

Result<int> fetch_to_file(const HttpClient& http, const std::string& url, const std::filesystem::path& path,
                          const BodyLimit& limit) {
    DownloadFileWriter writer(path);
    std::string write_error;
    HttpRequest request;
    request.url = download_url(url);
    request.body_limit = limit;
    // The sink returns false on a write failure so that the request stops.
    auto answer = http.send(request, [&](std::string_view piece) {
        auto written = writer.write(piece);
        if (!written) write_error = written.error();
        return bool(written);
    });
    // Checked before `answer`, whose failure after a refused sink would not say what went wrong
    // with the file.
    if (!write_error.empty()) return fail(write_error);
    if (!answer) return fail(answer.error());
    // A non-2xx status is returned as a value, not a failure; the writer's destructor removes any
    // temporary file.
    if (!is_success(answer->status)) return answer->status;
    // With an empty body this commit creates an empty target.
    KELO_TRY(writer.commit());
    return answer->status;
}

}  // namespace kelo::net
