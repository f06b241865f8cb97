// An HTTP or HTTPS server on 127.0.0.1 (port 0) for tests: the test registers routes, scripts
// their answers (status, headers, redirects, pauses, cut connections, chunked bodies) and reads
// back a log of every request. Routes and the log may be used from any thread at any time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelo::test {

struct HttpField {
    std::string name{};
    std::string value{};
};

// One part of a multipart/form-data request body.
struct ReceivedFormPart {
    std::string name{};
    std::string filename{};
    std::string content_type{};
    std::string content{};
};

struct RecordedRequest {
    std::string method{};
    std::string target{};  // as sent: path and query, still percent-encoded
    std::string path{};    // decoded path, without the query
    std::vector<HttpField> headers{};
    std::string body{};  // empty for multipart bodies, whose parts are in form_parts
    std::vector<ReceivedFormPart> form_parts{};
    int client_port = 0;  // the peer's port: equal ports mean a reused connection

    // First value of the header (name compared without case), or nullopt.
    std::optional<std::string> header(std::string_view name) const;
};

// A pause inside an answer: a fixed time, or until release_stalls() or the server's end.
struct Stall {
    std::optional<std::chrono::milliseconds> duration{};
};

inline Stall stall_for(std::chrono::milliseconds duration) { return Stall{duration}; }
inline Stall stall_until_released() { return Stall{}; }

struct Reply {
    int status = 200;
    std::string body{};
    std::string content_type = "application/octet-stream";
    std::vector<HttpField> headers{};  // a Content-Type here replaces content_type
    bool chunked = false;              // Transfer-Encoding: chunked instead of Content-Length
    std::optional<Stall> stall_before_headers{};
    // After this many body bytes the body pauses for `stall_in_body`.
    std::optional<std::size_t> stall_after_bytes{};
    Stall stall_in_body{};
    // After this many body bytes the connection is closed (the announced length stays).
    std::optional<std::size_t> drop_after_bytes{};
    // The connection is closed before a byte of the answer is sent (plain HTTP only).
    bool no_answer = false;
    // A slow server: the body goes in slices of this many bytes, each after `trickle_pause`.
    std::optional<std::size_t> trickle_bytes{};
    std::chrono::milliseconds trickle_pause{0};
    // A body of this many bytes (`body` repeated, or spaces), made as it is sent and never held
    // whole: chunked, or with this length announced. Only `status` and the headers apply beside it.
    std::optional<std::uint64_t> generated_bytes{};

    static Reply text(std::string body, int status = 200);
    static Reply json(std::string body, int status = 200);
    static Reply redirect(std::string location, int status = 302);
    static Reply none();
};

using Handler = std::function<Reply(const RecordedRequest&)>;

struct FixtureOptions {
    bool tls = false;          // HTTPS with a self-signed certificate made at start
    std::size_t threads = 64;  // concurrent connections served
};

class FixtureServer {
public:
    FixtureServer();
    explicit FixtureServer(FixtureOptions options);
    ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT", without a trailing slash.
    const std::string& base_url() const;
    std::string url(std::string_view path) const { return base_url() + std::string(path); }
    int port() const;

    // The certificate (PEM) that a client must trust to reach the TLS server; empty without TLS.
    const std::filesystem::path& ca_file() const;

    // Answers every method on exactly this path; a later call replaces the route.
    void route(std::string path, Reply reply);
    void route(std::string path, Handler handler);
    // Answers every path that starts with the prefix (the longest prefix wins; exact routes first).
    void route_prefix(std::string prefix, Handler handler);
    // Paths without a route answer 404 "not found".

    // Ends every current and later stall, timed ones included.
    void release_stalls();

    std::vector<RecordedRequest> requests() const;
    std::size_t request_count() const;
    std::size_t request_count(std::string_view path) const;
    // Waits until at least `count` requests have arrived; false when `limit` passes first.
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_{};
};

}  // namespace kelo::test
