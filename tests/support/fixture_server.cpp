#include "support/fixture_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/self_signed_cert.h"
#include "support/temp_dir.h"

namespace kelo::test {
namespace {

// Size of each body write when no trickle size is set.
constexpr std::size_t kSliceBytes = 16 * 1024;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // Lengths must match as well, and characters are compared after tolower, so header names match
    // regardless of case.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Parses the PEM certificate and key from memory. The unique_ptrs release this function's own
// references on return.
std::unique_ptr<httplib::Server> make_tls_server(const SelfSignedCert& cert) {
    using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
    Bio cert_bio{BIO_new_mem_buf(cert.certificate_pem.data(), static_cast<int>(cert.certificate_pem.size())),
                 &BIO_free};
    Bio key_bio{BIO_new_mem_buf(cert.private_key_pem.data(), static_cast<int>(cert.private_key_pem.size())),
                &BIO_free};
    std::unique_ptr<X509, decltype(&X509_free)> x509{PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr),
                                                     &X509_free};
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{
        PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free};
    if (!x509 || !key) throw std::runtime_error("fixture server: cannot load the certificate");
    // The server takes its own references to both.
    auto server = std::make_unique<httplib::SSLServer>(x509.get(), key.get());
    if (!server->is_valid()) throw std::runtime_error("fixture server: TLS set-up failed");
    return server;
}

// Debian's build of the library listens with a backlog of 5, too short for a download phase
// that connects 50 times at once (dropped SYNs come back a second later), and writes headers
// and body separately without TCP_NODELAY (each answer on a kept connection then waits for a
// delayed ACK). Widen the backlog and set TCP_NODELAY, which accepted sockets inherit.
void tune_listener(int port) {
    // Descriptors 0 to 4095 are scanned. Only an IPv4 socket bound to this port that is in the
    // listening state is changed.
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        int listening = 0;
        socklen_t flag_size = sizeof listening;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) continue;
        if (address.sin_family != AF_INET || ntohs(address.sin_port) != port) continue;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flag_size) != 0 || !listening) continue;
        ::listen(fd, SOMAXCONN);
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
}

// Copies the method, the target (path with query), the path, headers, body and any parsed file
// parts. It also keeps the client's port, which drop_connection uses to find the socket.
RecordedRequest recorded(const httplib::Request& req) {
    RecordedRequest out;
    out.method = req.method;
    out.target = req.target;
    out.path = req.path;
    for (const auto& [name, value] : req.headers) out.headers.push_back({name, value});
    out.body = req.body;
    for (const auto& [name, file] : req.files)
        out.form_parts.push_back({file.name, file.filename, file.content_type, file.content});
    out.client_port = req.remote_port;
    return out;
}

// name is getsockname or getpeername, so one helper checks either end of a socket.
bool has_port(int fd, int (*name)(int, sockaddr*, socklen_t*), int port) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (name(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
    return address.sin_family == AF_INET && ntohs(address.sin_port) == port;
}

// Closes the connection from 127.0.0.1:peer_port to the server without answering: its
// descriptor is replaced by an unconnected UDP socket, so the peer sees the close at once and
// the server's own writes to it fail quietly (no SIGPIPE).
void drop_connection(int server_port, int peer_port) {
    std::error_code ec;
    // If /proc/self/fd cannot be opened, ec is set and the loop is empty, so nothing is dropped.
    // Entries that are not numbers are skipped.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (...) {
            continue;
        }
        // Both the local port and the client's port must match, which picks out this one
        // connection.
        if (!has_port(fd, ::getsockname, server_port) || !has_port(fd, ::getpeername, peer_port)) continue;
        int stand_in = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (stand_in < 0) return;
        ::dup2(stand_in, fd);
        ::close(stand_in);
        // dup2 replaces the descriptor in place, so the server's later close of that number still
        // closes a descriptor it owns.
        return;
    }
}

}  // namespace

// Returns the first header whose name matches, ignoring case.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& field : headers)
        if (equal_ignoring_case(field.name, name)) return field.value;
    return std::nullopt;
}

Reply Reply::text(std::string body, int status) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.content_type = "text/plain; charset=utf-8";
    return reply;
}

Reply Reply::json(std::string body, int status) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.content_type = "application/json";
    return reply;
}

Reply Reply::none() {
    Reply reply;
    // Nothing is written for this reply; over plain HTTP, answer drops the connection instead.
    reply.no_answer = true;
    return reply;
}

Reply Reply::redirect(std::string location, int status) {
    // Only the status and a Location header are set; the body stays empty.
    Reply reply;
    reply.status = status;
    reply.headers.push_back({"Location", std::move(location)});
    return reply;
}

// State shared by the server threads and the owning FixtureServer. options, port and base_url are
// set once in the constructor. exact, prefixes, log, released and stopping are read and written
// only under mutex.
struct FixtureServer::Impl {
    FixtureOptions options;
    std::optional<TempDir> cert_dir;
    std::filesystem::path ca_file;
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    std::atomic<bool> listener_done{false};
    std::string base_url;
    int port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    // Exact routes, keyed by path without query.
    std::map<std::string, Handler, std::less<>> exact;
    // Prefix routes in the order they were added; find picks the longest match.
    std::vector<std::pair<std::string, Handler>> prefixes;
    std::vector<RecordedRequest> log;
    // Once release_stalls sets this, it stays set, so every later stall returns at once too.
    bool released = false;
    bool stopping = false;

    // An exact route wins over any prefix, and among prefixes the longest match wins, so /a/b
    // beats /a for /a/b/c. The handler is returned by copy so it runs without the lock held. An
    // empty handler means no route.
    Handler find(const std::string& path) const {
        std::lock_guard lock(mutex);
        if (auto it = exact.find(path); it != exact.end()) return it->second;
        const std::pair<std::string, Handler>* best = nullptr;
        for (const auto& entry : prefixes)
            if (path.starts_with(entry.first) && (!best || entry.first.size() > best->first.size())) best = &entry;
        return best ? best->second : Handler{};
    }

    // Returns when stalls are released or the server is stopping. A stall with a duration also
    // returns once that duration passes; without one it waits for release or stop only.
    void wait(const Stall& stall) {
        std::unique_lock lock(mutex);
        auto done = [&] { return released || stopping; };
        if (stall.duration) changed.wait_for(lock, *stall.duration, done);
        else changed.wait(lock, done);
    }

    // Sends the next slice of the body from `offset`; false closes the connection.
    bool feed(const std::shared_ptr<const Reply>& reply, bool& stalled, std::size_t offset, httplib::DataSink& sink) {
        const std::string& body = reply->body;
        // Worked case: a 100-byte body with drop_after_bytes 50 sends bytes 0 to 49 on the first
        // call. The next call, at offset 50, returns false and the connection closes.
        if (reply->drop_after_bytes && offset >= *reply->drop_after_bytes) return false;
        // The stall fires once, on the first call at or past its offset. stalled then stays true
        // so later calls do not stop again.
        if (reply->stall_after_bytes && !stalled && offset >= *reply->stall_after_bytes) {
            stalled = true;
            wait(reply->stall_in_body);
        }
        // With trickle_bytes set, every call first waits the trickle pause and then sends at most
        // that many bytes.
        if (reply->trickle_bytes) wait(stall_for(reply->trickle_pause));
        std::size_t end =
            std::min(body.size(), offset + (reply->trickle_bytes ? *reply->trickle_bytes : kSliceBytes));
        // The slice ends at the drop point, so exactly drop_after_bytes bytes go out before the
        // close.
        if (reply->drop_after_bytes && *reply->drop_after_bytes > offset)
            end = std::min(end, *reply->drop_after_bytes);
        // The slice also ends at the stall point, so the stall begins with exactly that many bytes
        // sent. With stall_after_bytes 10, the first call sends 10 bytes and the second waits
        // before sending the rest.
        if (reply->stall_after_bytes && !stalled && *reply->stall_after_bytes > offset)
            end = std::min(end, *reply->stall_after_bytes);
        if (end > offset && !sink.write(body.data() + offset, end - offset)) return false;
        // A chunked answer is ended only after its last byte has been written.
        if (reply->chunked && end == body.size()) sink.done();
        return true;
    }

    // Used for every method but POST, whose handler builds the record while reading the body.
    void answer(const httplib::Request& req, httplib::Response& res) { answer(req, res, recorded(req)); }

    // Sends generated_bytes bytes, built by repeating the body (or a space when the body is empty)
    // into a slice of at least 256 KiB. Each call writes from the slice's start, so a 600 KiB
    // total goes out as 256, 256 and 88 KiB. The slice is held by the provider so it outlives this
    // call.
    static void generate(const Reply& reply, httplib::Response& res, const std::string& content_type) {
        const std::uint64_t total = *reply.generated_bytes;
        const std::string unit = reply.body.empty() ? std::string(1, ' ') : reply.body;
        constexpr std::size_t kGeneratedSlice = 256 * 1024;
        auto slice = std::make_shared<std::string>();
        while (slice->size() < kGeneratedSlice) *slice += unit;
        const auto feed = [total, slice](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= total) {
                sink.done();
                return true;
            }
            const std::size_t length =
                static_cast<std::size_t>(std::min<std::uint64_t>(slice->size(), total - offset));
            return sink.write(slice->data(), length);
        };
        if (reply.chunked) res.set_chunked_content_provider(content_type, feed);
        else
            res.set_content_provider(
                static_cast<std::size_t>(total), content_type,
                [feed](std::size_t offset, std::size_t, httplib::DataSink& sink) { return feed(offset, sink); });
    }

    void answer(const httplib::Request& req, httplib::Response& res, RecordedRequest request) {
        // The request is logged and waiters are woken before the handler's reply is used, so
        // wait_for_requests counts requests even when their answer stalls or never comes.
        Handler handler = find(request.path);
        {
            std::lock_guard lock(mutex);
            log.push_back(request);
        }
        changed.notify_all();

        // A path with no route is answered with a text 404.
        auto reply = std::make_shared<const Reply>(handler ? handler(request) : Reply::text("not found", 404));
        if (reply->stall_before_headers) wait(*reply->stall_before_headers);
        // Dropping is done only on plain sockets. Under TLS, a no_answer reply goes on and is
        // answered with its status and body.
        if (reply->no_answer && !options.tls) {
            drop_connection(port, req.remote_port);
            return;
        }

        res.status = reply->status;
        std::string content_type = reply->content_type;
        // A Content-Type header replaces the reply's content type instead of being set separately,
        // because the content setters below set that header themselves.
        for (const auto& field : reply->headers) {
            if (equal_ignoring_case(field.name, "Content-Type")) content_type = field.value;
            else res.set_header(field.name, field.value);
        }
        // A generated body ignores the stall, drop and trickle settings.
        if (reply->generated_bytes) {
            generate(*reply, res, content_type);
            return;
        }
        // Without any streaming option, the body is sent whole in one go.
        bool plain =
            !reply->chunked && !reply->stall_after_bytes && !reply->drop_after_bytes && !reply->trickle_bytes;
        if (plain) {
            res.set_content(reply->body, content_type);
            return;
        }
        // The stalled flag is shared by every provider call of this answer, so the stall happens
        // only once.
        auto stalled = std::make_shared<bool>(false);
        if (reply->chunked) {
            res.set_chunked_content_provider(content_type,
                                             [this, reply, stalled](std::size_t offset, httplib::DataSink& sink) {
                                                 return feed(reply, *stalled, offset, sink);
                                             });
        } else {
            // The fixed-length provider announces the full body length even when it will drop the
            // connection early, which is what cut_short relies on.
            res.set_content_provider(
                reply->body.size(), content_type,
                [this, reply, stalled](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    return feed(reply, *stalled, offset, sink);
                });
        }
    }
};

FixtureServer::FixtureServer() : FixtureServer(FixtureOptions{}) {}

FixtureServer::FixtureServer(FixtureOptions options) : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    impl.options = options;
    // With TLS, the certificate is written to a temporary folder as ca_file so clients can trust
    // it; that folder lives as long as the server.
    if (options.tls) {
        SelfSignedCert cert = make_self_signed_cert();
        impl.cert_dir.emplace();
        impl.ca_file = impl.cert_dir->path() / "fixture-ca.pem";
        write_file(impl.ca_file, cert.certificate_pem);
        impl.server = make_tls_server(cert);
    } else {
        impl.server = std::make_unique<httplib::Server>();
    }

    httplib::Server& server = *impl.server;
    // At least one worker thread is used, even when the options ask for zero.
    std::size_t threads = std::max<std::size_t>(options.threads, 1);
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // A high keep-alive count lets one connection carry many requests.
    server.set_keep_alive_max_count(100000);
    server.set_keep_alive_timeout(1);  // bounds how long shutdown waits for idle connections
    // Handlers capture impl by reference. It stays at one address because it lives behind impl_.
    auto handler = [&impl](const httplib::Request& req, httplib::Response& res) { impl.answer(req, res); };
    const std::string any = ".*";
    server.Get(any, handler);
    // POST bodies are read as they arrive, so multipart parts keep the order they were sent in.
    server.Post(any,
                [&impl](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content) {
                    RecordedRequest request = recorded(req);
                    // For multipart bodies, the part callback starts a new part record and the
                    // data callbacks that follow fill its content. Other bodies are appended as
                    // they arrive.
                    if (req.is_multipart_form_data()) {
                        content(
                            [&](const httplib::MultipartFormData& part) {
                                request.form_parts.push_back({part.name, part.filename, part.content_type, {}});
                                return true;
                            },
                            [&](const char* data, std::size_t size) {
                                request.form_parts.back().content.append(data, size);
                                return true;
                            });
                    } else {
                        content([&](const char* data, std::size_t size) {
                            request.body.append(data, size);
                            return true;
                        });
                    }
                    impl.answer(req, res, std::move(request));
                });
    server.Put(any, handler);
    server.Patch(any, handler);
    server.Delete(any, handler);
    server.Options(any, handler);

    // The system chooses the port. Binding happens before the listener thread starts, so port and
    // base_url are known at once.
    impl.port = server.bind_to_any_port("127.0.0.1");
    if (impl.port <= 0) throw std::runtime_error("fixture server: cannot bind 127.0.0.1");
    // Must run after binding, so that the listening socket exists.
    tune_listener(impl.port);
    impl.base_url = std::string(options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl.port);
    impl.listener = std::thread([&impl] {
        impl.server->listen_after_bind();
        // listener_done lets the wait below end even if listening fails and the server never runs.
        impl.listener_done = true;
    });
    // stop() is a no-op until the accept loop runs, so wait for it before handing out the server.
    while (!server.is_running() && !impl.listener_done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FixtureServer::~FixtureServer() {
    {
        std::lock_guard lock(impl_->mutex);
        // stopping is set before stop so handlers blocked in a stall wake and return; only then
        // can the server threads finish and the join return.
        impl_->stopping = true;
    }
    impl_->changed.notify_all();
    impl_->server->stop();
    if (impl_->listener.joinable()) impl_->listener.join();
}

const std::string& FixtureServer::base_url() const { return impl_->base_url; }
int FixtureServer::port() const { return impl_->port; }
const std::filesystem::path& FixtureServer::ca_file() const { return impl_->ca_file; }

void FixtureServer::route(std::string path, Reply reply) {
    // Every request gets its own copy of the same reply.
    auto shared = std::make_shared<const Reply>(std::move(reply));
    route(std::move(path), [shared](const RecordedRequest&) { return *shared; });
}

void FixtureServer::route(std::string path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    // Replaces any handler already on the path.
    impl_->exact.insert_or_assign(std::move(path), std::move(handler));
}

void FixtureServer::route_prefix(std::string prefix, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    auto& prefixes = impl_->prefixes;
    // A prefix added again replaces its handler and keeps its place in the list.
    auto it =
        std::find_if(prefixes.begin(), prefixes.end(), [&](const auto& entry) { return entry.first == prefix; });
    if (it != prefixes.end()) it->second = std::move(handler);
    else prefixes.emplace_back(std::move(prefix), std::move(handler));
}

void FixtureServer::release_stalls() {
    {
        std::lock_guard lock(impl_->mutex);
        // Wakes every stall now waiting and lets all later stalls pass at once.
        impl_->released = true;
    }
    impl_->changed.notify_all();
}

std::vector<RecordedRequest> FixtureServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    // Returns a copy of the log, so the caller can read it while requests keep arriving.
    return impl_->log;
}

std::size_t FixtureServer::request_count() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log.size();
}

std::size_t FixtureServer::request_count(std::string_view path) const {
    std::lock_guard lock(impl_->mutex);
    // Compares the path without its query.
    return static_cast<std::size_t>(
        std::count_if(impl_->log.begin(), impl_->log.end(), [&](const auto& r) { return r.path == path; }));
}

bool FixtureServer::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    // True once the log holds at least count requests, false if the limit passes first. A request
    // counts as soon as it is logged, before its answer is sent.
    return impl_->changed.wait_for(lock, limit, [&] { return impl_->log.size() >= count; });
}

}  // namespace kelo::test
