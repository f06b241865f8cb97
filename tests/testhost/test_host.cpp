/*
 * Puts the app's back end behind an HTTP server that listens on 127.0.0.1. `TestHost` only
 * forwards to `Impl`. The static `bind` claims the port first. `setup_and_serve` then prepares the
 * data folder, builds the `App` and registers the routes before it listens. `stop` and `quit` may
 * come from another thread at any point in that sequence. POST /ipc/<name> reads the body under a
 * per-command size limit and passes it to `App::call_with_body`. GET /events relays the shared
 * `EventStream` to each subscriber as chunked server-sent events.
 */
#include "testhost/test_host.h"

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <thread>

#include "app/app.h"
#include "app/setup.h"
#include "base/json_writer.h"
#include "core/call_body_rules.h"
#include "instances/modpacks/modpack_id.h"
#include "platform/gio_opener.h"
#include "testhost/event_stream.h"
#include "testhost/guarded_server.h"

namespace kelo::testhost {

namespace {

// The page's probe of the maker's service, answered by the `api` endpoint when that is a
// loopback server (a test's fixture); anything else stays unreachable from here.
void forward_service_probe(const std::string& api_base, httplib::Response& response) {
    static const std::regex loopback(R"(^(http://(?:127\.0\.0\.1|localhost):\d+)(/.*)?$)");
    std::smatch parts;
    if (!std::regex_match(api_base, parts, loopback)) {
        response.status = 404;
        return;
    }
    httplib::Client client(parts[1].str());
    client.set_connection_timeout(std::chrono::seconds(5));
    client.set_read_timeout(std::chrono::seconds(5));
    // When the base has no path, group 2 is empty and the request goes to "/launcher/config".
    auto answer = client.Get(parts[2].str() + "/launcher/config");
    // A refused connection, or one of the 5-second timeouts, gives no answer, which is reported as
    // 502.
    if (!answer) {
        response.status = 502;
        return;
    }
    response.status = answer->status;
    const auto type =
        answer->has_header("Content-Type") ? answer->get_header_value("Content-Type") : "application/json";
    response.set_content(answer->body, type);
}

// On success the reply text is spliced in unquoted, so it must already be JSON. On failure it is
// quoted: {false, "no such"} becomes {"ok":false,"error":"no such"}.
std::string ipc_answer(const core::CommandReply& reply) {
    if (reply.ok) return R"({"ok":true,"value":)" + reply.text + "}";
    return R"({"ok":false,"error":)" + json_string_literal(reply.text) + "}";
}

}  // namespace

class TestHost::Impl {
public:
    explicit Impl(TestHostOptions options) : options_(std::move(options)), start_(std::chrono::steady_clock::now()) {}

    // `stop` ends serving and closes the event stream first; only then is the app released, while
    // the event stream, opener and server it was given still exist.
    ~Impl() {
        stop();
        app_.reset();
    }

    Result<void> bind() {
        // With port 0 the library picks the port and returns it, or a negative value on failure. A
        // failed fixed bind leaves `port_` at 0, so the check below catches both cases.
        if (options_.port == 0) {
            port_ = server_.bind_to_any_port("127.0.0.1");
        } else if (server_.bind_to_port("127.0.0.1", options_.port)) {
            port_ = options_.port;
        }
        if (port_ <= 0) return fail("cannot listen on 127.0.0.1:" + std::to_string(options_.port));
        server_.widen_backlog();
        return success();
    }

    int port() const { return port_; }
    core::EventSink& events() { return events_; }

    void setup_and_serve() {
        auto settings = app::setup_data_folder(options_.data_dir, options_.legacy, options_.total_memory);
        // The sweep the window runs once the page has loaded, done here before any request is answered.
        instances::modpacks::remove_stale_instance_temporary_files(options_.data_dir);
        auto built = std::make_unique<app::App>(app::AppInputs{
            .data_dir = options_.data_dir,
            .endpoints = options_.endpoints,
            .settings = std::move(settings),
            .events = events_,
            .opener = opener_,
            .total_memory = options_.total_memory,
            .start = start_,
        });
        {
            // Published under the lock so that a `quit` from the signal thread sees either no app
            // or a finished one.
            std::lock_guard lock(app_mutex_);
            app_ = std::move(built);
        }
        // Routes are registered only now, because their handlers dereference `app_`.
        routes();
        // A stop that arrived during set-up skips listening, so `setup_and_serve` returns at once.
        if (!stopping_) server_.listen_after_bind();
    }

    void stop() {
        // Set before the stream closes so that event providers polling it end their responses.
        stopping_ = true;
        events_.close();
        server_.stop();
    }

    // Also from a signal's thread during set-up.
    void quit() {
        stop();
        std::lock_guard lock(app_mutex_);
        if (app_) app_->quit();
    }

private:
    void routes() {
        server_.Post(R"(/ipc/([^/]+))", [this](const httplib::Request& request, httplib::Response& response,
                                               const httplib::ContentReader& content) {
            const std::string name = request.matches[1];
            const auto answer = [&](const core::CommandReply& reply) {
                response.set_content(ipc_answer(reply), "application/json");
            };
            // A body left unread or read in part: the call is answered as any refused call, and
            // its connection ends.
            const auto refuse = [&](std::string text) {
                // A refusal still has status 200; the failure is carried in the JSON. Closing the
                // connection discards any body bytes left unread on it.
                response.status = 200;
                response.set_header("Connection", "close");
                answer({false, std::move(text)});
            };
            // As the window's bridge takes it: a file's bytes may come whole as the body, the
            // other arguments in their header; the same limits, refused from the declared
            // length unread, else once passed.
            core::CallBody body;
            body.raw = core::is_raw_body(request.get_header_value("Content-Type"));
            if (body.raw) {
                auto arguments =
                    core::arguments_from_header(request.get_header_value(std::string(core::arguments_header)));
                if (!arguments) return refuse(arguments.error());
                body.text = std::move(*arguments);
            }
            // The limit depends on the command's entry in the app's table and on whether the body
            // is raw bytes or argument text.
            const core::BytesLimit most = core::body_limit(body.raw, core::bytes_limit_of(app_->table(), name));
            // A declared length over the limit is refused before any byte is read. With a maximum
            // of 1000, a Content-Length of 5000 is refused unread.
            if (request.has_header("Content-Length") &&
                request.get_header_value<std::uint64_t>("Content-Length") > most.max)
                return refuse(most.refusal);
            bool too_large = false;
            const bool whole = content([&](const char* data, std::size_t size) {
                const std::size_t held = body.raw ? body.payload.size() : body.text.size();
                // Written as `size > max - held` so the sum cannot overflow; `held` never exceeds
                // `max`. With max 10 and held 8, a 3-byte chunk exceeds 2, so reading stops.
                too_large = size > most.max - held;
                if (too_large) return false;
                if (body.raw) body.payload.insert(body.payload.end(), data, data + size);
                else body.text.append(data, size);
                return true;
            });
            // Checked before `whole`, so an oversized body gets the limit's message rather than
            // the incomplete-body one.
            if (too_large) return refuse(most.refusal);
            // A connection that ended before the declared length runs nothing.
            if (!whole) return refuse("cannot read the command: its body did not arrive whole");
            // Only text bodies have their arguments checked here; raw bodies were checked through
            // their header above.
            if (!body.raw) {
                if (auto checked = core::check_command_args(body.text); !checked)
                    return answer({false, checked.error()});
            }
            answer(app_->call_with_body(name, std::move(body)));
        });
        server_.Get("/api/launcher/config", [this](const httplib::Request&, httplib::Response& response) {
            response.set_header("Cache-Control", "no-store");
            forward_service_probe(options_.endpoints.base(net::Endpoint::api), response);
        });
        if (options_.assets) {
            // Matches every GET path except those starting with "/ipc/" and exactly "/events".
            server_.Get(R"(/(?!ipc/|events$).*)",
                        [this](const httplib::Request& request, httplib::Response& response) {
                            const std::string path = request.path == "/" ? "/index.html" : request.path;
                            auto asset = options_.assets(path);
                            if (!asset) {
                                response.status = 404;
                                return;
                            }
                            if (!options_.content_security_policy.empty())
                                response.set_header("Content-Security-Policy", options_.content_security_policy);
                            response.set_content(std::move(asset->bytes), asset->content_type);
                        });
        }
        server_.Get("/events", [this](const httplib::Request&, httplib::Response& response) {
            // Each connection has its own reader, shared by the provider and the release callback,
            // which unsubscribes it when the response ends.
            auto reader = events_.subscribe();
            response.set_header("Cache-Control", "no-cache");
            response.set_chunked_content_provider(
                "text/event-stream",
                [this, reader](std::size_t, httplib::DataSink& sink) {
                    // Polls every 100 ms and returns after one write; the server calls the
                    // provider again for the next message. An idle stream ends cleanly on stop or
                    // close, and is abandoned once the client can no longer be written to.
                    for (;;) {
                        if (auto text = reader->next(std::chrono::milliseconds(100)))
                            return sink.write(text->data(), text->size());
                        if (stopping_ || reader->closed()) {
                            sink.done();
                            return true;
                        }
                        if (!sink.is_writable()) return false;
                    }
                },
                [this, reader](bool) { events_.unsubscribe(reader); });
        });
    }

    TestHostOptions options_;
    std::chrono::steady_clock::time_point start_;
    EventStream events_;
    platform::GioOpener opener_;
    GuardedServer server_;
    // Stays 0 until `bind` succeeds.
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex app_mutex_;
    std::unique_ptr<app::App> app_;  // last: goes before the sinks it uses
};

// A failed bind returns its error through KELO_TRY, so a `TestHost` exists only with a bound port;
// the private constructor makes this the only way to create one.
Result<std::unique_ptr<TestHost>> TestHost::bind(TestHostOptions options) {
    auto impl = std::make_unique<Impl>(std::move(options));
    KELO_TRY(impl->bind());
    return std::unique_ptr<TestHost>(new TestHost(std::move(impl)));
}

TestHost::TestHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TestHost::~TestHost() = default;

int TestHost::port() const { return impl_->port(); }
core::EventSink& TestHost::events() { return impl_->events(); }
void TestHost::setup_and_serve() { impl_->setup_and_serve(); }
void TestHost::stop() { impl_->stop(); }
void TestHost::quit() { impl_->quit(); }

}  // namespace kelo::testhost
