// Plain GET requests: an answer outside 200-299 is a failure, never a
// document or a file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "net/http_client.h"

namespace kelo::net {

// "HTTP status {status} for {url}".
std::string status_failure_text(int status, std::string_view url);

// The body of a 2xx answer, at most `limit`; when `sha1` has 40 characters the body must hash
// to it.
Result<std::string> fetch_text(const HttpClient& http, const std::string& url, const BodyLimit& limit,
                               std::string_view sha1 = {});

Result<Json> fetch_document(const HttpClient& http, const std::string& url, const BodyLimit& limit,
                            std::string_view sha1 = {});

// Streams the body, at most `limit`, into `path` through a sibling temporary file; the file is
// kept only for a 2xx answer. The answer's status, or the failure of the request, body or write.
Result<int> fetch_to_file(const HttpClient& http, const std::string& url, const std::filesystem::path& path,
                          const BodyLimit& limit);

}  // namespace kelo::net
