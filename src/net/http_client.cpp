/*
 * Sends HTTP requests through libcurl easy handles borrowed from a per-origin pool in the shared
 * State. For each request, `send` checks out a handle, applies the client settings and then the
 * request, and points the header and body callbacks at a Transfer that gathers the final answer.
 * It then performs the transfer and reads the status. The handle goes back to the pool before the
 * libcurl code is turned into a response, a request error or a body error. Any answer that arrives
 * whole is a response, whatever its status.
 */
#include "net/http_client.h"

#include <array>
#include <cctype>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "net/curl_global.h"
#include "net/curl_handles.h"
#include "net/curl_options.h"

namespace kelo::net {

// libcurl does not support sharing one connection cache between threads that run transfers
// at the same time, so the pool holds idle easy handles instead: each keeps its own live
// connections, and a thread borrows one for the same scheme, host and port. DNS answers and
// TLS sessions are shared through a share handle, which is thread-safe with its locks.
struct HttpClient::State {
    using Clock = std::chrono::steady_clock;
    // `since` is the time of check-in, which `prune` compares with the connection age.
    struct IdleHandle {
        CurlEasy handle;
        Clock::time_point since;
    };

    ClientSettings settings;
    // One mutex for each kind of shared data, indexed by `curl_lock_data`. Declared before
    // `share`, so the mutexes are destroyed after it.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks;
    CurlShare share;
    std::mutex pool_mutex;
    // Each vector is used as a stack: the most recently checked-in handle is at the back and is
    // reused first.
    std::map<std::string, std::vector<IdleHandle>, std::less<>> idle;  // by origin

    // Removes handles idle for longer than the connection age; the caller destroys them
    // outside the lock.
    void prune(Clock::time_point now, std::vector<CurlEasy>& expired) {
        // Without a connection age, handles never expire by time; only the per-host cap drops
        // them.
        if (!settings.idle_connection_age) return;
        for (auto& [origin, handles] : idle) {
            std::erase_if(handles, [&](IdleHandle& entry) {
                // An idle time equal to the age still stays; with a 30 s age, a handle idle for 31
                // s is expired.
                if (now - entry.since <= *settings.idle_connection_age) return false;
                expired.push_back(std::move(entry.handle));
                return true;
            });
        }
    }

    // Hands out a null handle when no idle one exists and `curl_easy_init` fails. `expired` is
    // declared before the lock, so pruned handles are destroyed after the lock is released.
    CurlEasy checkout(const std::string& origin) {
        std::vector<CurlEasy> expired;
        {
            std::lock_guard lock(pool_mutex);
            prune(Clock::now(), expired);
            if (auto it = idle.find(origin); it != idle.end() && !it->second.empty()) {
                CurlEasy handle = std::move(it->second.back().handle);
                it->second.pop_back();
                return handle;
            }
        }
        CurlEasy handle{curl_easy_init()};
        // Only new handles are attached to the share; reused ones already carry it.
        if (handle) curl_easy_setopt(handle.get(), CURLOPT_SHARE, share.get());
        return handle;
    }

    void checkin(const std::string& origin, CurlEasy handle) {
        // Drops every option, so no pointer into the finished request survives; connections,
        // caches and the share stay.
        curl_easy_reset(handle.get());
        // Declared before the lock, so dropped handles are destroyed once the mutex is released.
        std::vector<CurlEasy> expired;
        std::lock_guard lock(pool_mutex);
        auto now = Clock::now();
        prune(now, expired);
        // This creates an entry for a new origin, and the entry stays even after it empties again.
        auto& handles = idle[origin];
        // With `max_idle_per_host` at 0, every returned handle is dropped.
        if (handles.size() < settings.max_idle_per_host) handles.push_back({std::move(handle), now});
        else expired.push_back(std::move(handle));
    }
};

namespace {

// Every access, shared or single, takes the same exclusive mutex for that kind of data.
void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(user)->at(data).lock();
}

void unlock_share(CURL*, curl_lock_data data, void* user) {
    static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(user)->at(data).unlock();
}

// Strings of different lengths are never equal. Only ASCII letters are folded.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Spaces and tabs come off both ends, and CR and LF also come off the end, so a header line's
// "\r\n" is removed.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Scheme, host and port of a URL: the key under which idle handles wait.
std::string origin_of(const std::string& url) {
    CurlUrl parsed{curl_url()};
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
    auto part = [&](CURLUPart which, unsigned flags) {
        char* raw = nullptr;
        // A part the URL lacks becomes empty instead of failing the whole key.
        if (curl_url_get(parsed.get(), which, &raw, flags) != CURLUE_OK) return std::string();
        CurlText text{raw};
        return std::string(text.get());
    };
    return part(CURLUPART_SCHEME, 0) + "://" + part(CURLUPART_HOST, 0) + ":" +
           part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

// What the callbacks gather during one transfer.
struct Transfer {
    CURL* easy = nullptr;
    bool follow_redirects = true;
    // Whether the header block being read has a Location header; reset at each status line.
    bool saw_location = false;
    bool final_headers = false;  // the headers of the answer that carries the body are complete
    std::vector<HttpHeader> headers;
    std::string body;
    const BodySink* sink = nullptr;
    const HeadSink* head = nullptr;
    const HttpRequest* request = nullptr;
    // Bytes of the final answer's body accepted so far; it never exceeds the limit.
    std::uint64_t received = 0;
    std::optional<std::string> refusal;  // the body limit's text, once it refused the body

    // Refuses the body when `length` more bytes would take it past the request's limit.
    bool refuse_over(std::uint64_t length) {
        // `received` grows only after this check passes, so the subtraction cannot wrap. With a
        // limit of 100, 90 received and a 20-byte chunk, 20 > 10 and the body is refused.
        if (length <= request->body_limit.bytes - received) return false;
        refusal = body_limit_text(request->body_limit, request->url);
        return true;
    }
};

// libcurl calls this once per header line of every answer, including 1xx answers and redirects
// that are followed.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    std::size_t length = size * count;
    std::string_view line(data, length);
    // After the final header block, further lines are trailers and are not kept.
    if (transfer.final_headers) return length;  // trailers
    // A status line starts a new answer, so the previous block's headers are dropped.
    if (line.starts_with("HTTP/")) {
        transfer.headers.clear();
        transfer.saw_location = false;
    } else if (trim(line).empty()) {
        long code = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &code);
        // A 3xx counts as final unless it will be followed, which needs both following switched on
        // and a Location header. A 301 with Location is skipped; a 304 without one is final. Codes
        // below 200 are never final.
        bool followed = transfer.follow_redirects && code >= 300 && code < 400 && transfer.saw_location;
        transfer.final_headers = code >= 200 && !followed;
        // An intermediate block is finished; its headers are cleared at the next status line.
        if (!transfer.final_headers) return length;
        // Refused before a byte of the body is read; a HEAD answer's length is the GET's.
        if (auto declared = declared_length(transfer.headers);
            declared && transfer.request->method != "HEAD" && transfer.refuse_over(*declared))
            return 0;
        // A HeadSink that returns false also aborts, and this too ends as a body error carrying
        // the status and headers.
        if (transfer.head && !(*transfer.head)(static_cast<int>(code), transfer.headers)) return 0;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        std::string_view name = trim(line.substr(0, colon));
        if (equal_ignoring_case(name, "location")) transfer.saw_location = true;
        transfer.headers.push_back({std::string(name), std::string(trim(line.substr(colon + 1)))});
    }
    return length;
}

// Bodies of intermediate answers, such as a followed redirect's, are swallowed by reporting them
// as consumed.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    std::size_t length = size * count;
    if (!transfer.final_headers) return length;
    // The limit is checked on every chunk, so it also holds when no Content-Length was declared or
    // when the declared length was wrong.
    if (transfer.refuse_over(length)) return 0;
    transfer.received += length;
    if (!transfer.sink) {
        transfer.body.append(data, length);
        return length;
    }
    // A sink that returns false makes libcurl abort, which ends as a body error.
    return (*transfer.sink)(std::string_view(data, length)) ? length : 0;
}

// The header list and MIME body must outlive the perform, because the handle points into them.
// `send` clears them only after the transfer, and before check-in.
struct RequestParts {
    CurlSlist headers;
    CurlMime mime;
};

// Sets the URL, headers, method, body and time-out on the handle. Ownership of allocated lists
// goes to `parts`.
Result<void> apply_request(CURL* easy, const HttpRequest& request, RequestParts& parts) {
    CurlOptionSetter set(easy);
    set(CURLOPT_URL, request.url.c_str());

    bool has_expect = false;
    curl_slist* list = nullptr;
    for (const auto& header : request.headers) {
        // A caller's own Expect header suppresses the blank "Expect:" added below.
        has_expect = has_expect || equal_ignoring_case(header.name, "expect");
        // libcurl sends "Name;" as a header with an empty value.
        std::string line = header.name + (header.value.empty() ? ";" : ": " + header.value);
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (!grown) {
            // The list is not owned by `parts` yet, so it is freed here.
            curl_slist_free_all(list);
            return fail("out of memory");
        }
        list = grown;
    }
    if (!has_expect) {
        // No "Expect: 100-continue" round trip before large bodies.
        if (curl_slist* grown = curl_slist_append(list, "Expect:")) list = grown;
    }
    parts.headers.reset(list);
    set(CURLOPT_HTTPHEADER, list);

    const std::string& method = request.method;
    if (method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else if (!request.form.empty()) {
        parts.mime.reset(curl_mime_init(easy));
        if (!parts.mime) return fail("out of memory");
        for (const auto& field : request.form) {
            curl_mimepart* part = curl_mime_addpart(parts.mime.get());
            if (!part) return fail("out of memory");
            curl_mime_name(part, field.name.c_str());
            curl_mime_data(part, field.content.data(), field.content.size());
            if (!field.filename.empty()) curl_mime_filename(part, field.filename.c_str());
            if (!field.content_type.empty()) curl_mime_type(part, field.content_type.c_str());
        }
        set(CURLOPT_MIMEPOST, parts.mime.get());
        // A MIME post is sent as POST; any other method keeps the multipart body under its own
        // verb.
        if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (!request.body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
        set(CURLOPT_POSTFIELDS, request.body.data());
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // POSTFIELDS points into `request.body` without copying, and the request outlives the
        // perform. A GET with a body, or a PUT or PATCH, is sent under its own verb.
        if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method != "GET") {
        set(CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    // When set, this replaces the client's time-out for this request only.
    if (request.timeout) set(CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
    return set.result();
}

}  // namespace

Result<HttpClient> HttpClient::create(ClientSettings settings) {
    ensure_curl_global_init();
    // make_shared keeps State at one address, so the mutex-array pointer given to libcurl stays
    // valid across copies and moves of the client.
    auto state = std::make_shared<State>();
    state->settings = std::move(settings);
    state->share.reset(curl_share_init());
    if (!state->share) return fail("curl_share_init failed");
    CURLSH* share = state->share.get();
    CURLSHcode code = CURLSHE_OK;
    // After the first failing option, no further options are set, and that failure's code is
    // reported.
    auto set = [&](CURLSHoption option, auto value) {
        if (code == CURLSHE_OK) code = curl_share_setopt(share, option, value);
    };
    set(CURLSHOPT_LOCKFUNC, &lock_share);
    set(CURLSHOPT_UNLOCKFUNC, &unlock_share);
    set(CURLSHOPT_USERDATA, static_cast<void*>(&state->share_locks));
    set(CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    set(CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    if (code != CURLSHE_OK) return fail(curl_share_strerror(code));
    return HttpClient(std::move(state));
}

const ClientSettings& HttpClient::settings() const { return state_->settings; }

HttpResult HttpClient::get(std::string url, BodyLimit limit) const {
    HttpRequest request;
    request.url = std::move(url);
    request.body_limit = limit;
    return send(request);
}

HttpResult HttpClient::send(const HttpRequest& request) const { return send(request, nullptr); }

HttpResult HttpClient::send(const HttpRequest& request, const BodySink& sink) const {
    return send(request, sink, nullptr);
}

HttpResult HttpClient::send(const HttpRequest& request, const BodySink& sink, const HeadSink& head) const {
    // The origin is computed once and used for both check-out and check-in, so the handle returns
    // to the same stack.
    std::string origin = origin_of(request.url);
    CurlEasy easy = state_->checkout(origin);
    if (!easy) return HttpError{HttpErrorKind::request, "curl_easy_init failed"};

    Transfer transfer;
    transfer.easy = easy.get();
    transfer.follow_redirects = state_->settings.follow_redirects;
    transfer.request = &request;
    // Empty functions are left null, so the body is collected into the response and no head check
    // runs.
    if (sink) transfer.sink = &sink;
    if (head) transfer.head = &head;
    RequestParts parts;
    std::array<char, CURL_ERROR_SIZE> message{};

    // The request is applied after the client settings, so options the request sets win over the
    // client's.
    Result<void> ready = apply_client_settings(easy.get(), state_->settings);
    if (ready) ready = apply_request(easy.get(), request, parts);
    if (!ready) {
        // The parts are released before check-in resets the handle's options.
        parts = {};
        state_->checkin(origin, std::move(easy));
        return HttpError{HttpErrorKind::request, ready.error()};
    }
    CurlOptionSetter set(easy.get());
    set(CURLOPT_ERRORBUFFER, message.data());
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    set(CURLOPT_WRITEFUNCTION, &on_body);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    // If the callbacks could not be installed, nothing is sent, and the failure is reported as
    // CURLE_FAILED_INIT.
    CURLcode code = set.result() ? curl_easy_perform(easy.get()) : CURLE_FAILED_INIT;

    long status = 0;
    // The status is read while the handle still belongs to this transfer; after check-in another
    // thread may take it.
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    parts = {};
    state_->checkin(origin, std::move(easy));

    if (code != CURLE_OK) {
        // libcurl's detailed error-buffer text is preferred; otherwise the generic text for the
        // code is used.
        std::string text = message[0] ? std::string(message.data()) : curl_easy_strerror(code);
        const bool over_limit = transfer.refusal.has_value();
        if (over_limit) text = std::move(*transfer.refusal);
        // Without final headers there is no answer to report, as with a DNS or connect failure, so
        // this is a request error with no partial answer.
        if (!transfer.final_headers) return HttpError{HttpErrorKind::request, std::move(text)};
        // The partial answer carries the body received so far, which is empty when a sink took it.
        return HttpError{
            HttpErrorKind::body, std::move(text), over_limit,
            HttpResponse{static_cast<int>(status), std::move(transfer.headers), std::move(transfer.body), true}};
    }
    // Statuses outside 2xx are still successes here; callers judge the status.
    return HttpResponse{static_cast<int>(status), std::move(transfer.headers), std::move(transfer.body)};
}

}  // namespace kelo::net
