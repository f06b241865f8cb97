#include "install/fetch.h"

#include "base/digest.h"
#include "install/document_file.h"
#include "net/download_file_writer.h"
#include "net/download_transfer.h"

namespace kelo::install {
namespace {

bool is_success(int status) { return status >= 200 && status <= 299; }

}  // namespace

std::string status_failure_text(int status, std::string_view url) {
    return "HTTP status " + std::to_string(status) + " for " + std::string(url);
}

Result<std::string> fetch_text(const net::HttpClient& http, const std::string& url, std::string_view sha1) {
    const std::string target = net::download_url(url);
    auto answer = http.get(target);
    if (!answer) return fail(answer.error());
    if (!is_success(answer->status)) return fail(status_failure_text(answer->status, target));
    if (net::sha1_is_checked(sha1) && sha1_hex(answer->body) != sha1)
        return fail("Downloaded file does not match its hash: " + target);
    return std::move(answer->body);
}

Result<Json> fetch_document(const net::HttpClient& http, const std::string& url, std::string_view sha1) {
    auto text = fetch_text(http, url, sha1);
    if (!text) return fail(text.error());
    return parse_document(*text);
}

Result<int> fetch_to_file(const net::HttpClient& http, const std::string& url, const std::filesystem::path& path) {
    net::DownloadFileWriter writer(path);
    std::string write_error;
    net::HttpRequest request;
    request.url = net::download_url(url);
    auto answer = http.send(request, [&](std::string_view piece) {
        auto written = writer.write(piece);
        if (!written) write_error = written.error();
        return bool(written);
    });
    if (!write_error.empty()) return fail(write_error);
    if (!answer) return fail(answer.error());
    if (!is_success(answer->status)) return answer->status;
    KELO_TRY(writer.commit());
    return answer->status;
}

}  // namespace kelo::install
