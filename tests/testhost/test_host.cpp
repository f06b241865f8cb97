#include "testhost/test_host.h"

#include <httplib.h>

#include <atomic>
#include <future>
#include <mutex>
#include <regex>
#include <thread>

#include "app/command_table.h"
#include "app/setup.h"
#include "base/json_writer.h"
#include "core/dispatcher.h"
#include "platform/gio_opener.h"
#include "runtime/worker_pool.h"
#include "testhost/event_stream.h"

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
    auto answer = client.Get(parts[2].str() + "/launcher/config");
    if (!answer) {
        response.status = 502;
        return;
    }
    response.status = answer->status;
    const auto type = answer->has_header("Content-Type") ? answer->get_header_value("Content-Type") : "application/json";
    response.set_content(answer->body, type);
}

std::string ipc_answer(const core::CommandReply& reply) {
    if (reply.ok) return R"({"ok":true,"value":)" + reply.text + "}";
    return R"({"ok":false,"error":)" + json_string_literal(reply.text) + "}";
}

}  // namespace

class TestHost::Impl {
public:
    explicit Impl(TestHostOptions options)
        : options_(std::move(options)), startup_(std::chrono::steady_clock::now()) {}

    ~Impl() {
        stop();
        // The pool's tasks end before the state and the handle they use.
        pool_.reset();
    }

    Result<void> bind() {
        if (options_.port == 0) {
            port_ = server_.bind_to_any_port("127.0.0.1");
        } else if (server_.bind_to_port("127.0.0.1", options_.port)) {
            port_ = options_.port;
        }
        if (port_ <= 0) return fail("cannot listen on 127.0.0.1:" + std::to_string(options_.port));
        return success();
    }

    int port() const { return port_; }
    core::EventSink& events() { return events_; }

    void setup_and_serve() {
        auto settings = app::setup_data_folder(options_.data_dir, options_.legacy, options_.total_memory);
        state_ = std::make_unique<core::AppState>(options_.data_dir, std::move(settings));
        pool_ = std::make_unique<runtime::WorkerPool>(std::max(2u, std::thread::hardware_concurrency()));
        handle_ = std::make_unique<core::AppHandle>(core::AppHandle{
            options_.data_dir, options_.endpoints, events_, nullptr, opener_,
            [pool = pool_.get()](std::function<void()> task) { pool->submit(std::move(task)); }, startup_,
            options_.total_memory});
        services_ = app::make_app_services();
        table_ = app::build_command_table(options_.data_dir, options_.endpoints, *services_);
        routes();
        if (!stopping_) server_.listen_after_bind();
    }

    void stop() {
        stopping_ = true;
        events_.close();
        server_.stop();
    }

private:
    core::CommandReply call(std::string name, core::CallBody body) {
        auto answer = std::make_shared<std::promise<core::CommandReply>>();
        auto future = answer->get_future();
        core::Invocation invocation{name, std::move(body),
                                    [answer](core::CommandReply reply) { answer->set_value(std::move(reply)); }};
        {
            // Inline commands run one at a time, as on the shell's main thread.
            std::lock_guard main_thread(main_thread_);
            if (!core::dispatch_command(table_, *state_, *handle_, std::move(invocation)))
                return {false, core::command_not_found_text(name)};
        }
        return future.get();
    }

    void routes() {
        server_.Post(R"(/ipc/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
            const bool raw = request.get_header_value("Content-Type") == "application/octet-stream";
            response.set_content(ipc_answer(call(request.matches[1], {request.body, raw})), "application/json");
        });
        server_.Get("/api/launcher/config", [this](const httplib::Request&, httplib::Response& response) {
            response.set_header("Cache-Control", "no-store");
            forward_service_probe(options_.endpoints.base(net::Endpoint::api), response);
        });
        if (options_.assets) {
            server_.Get(R"(/(?!ipc/|events$).*)", [this](const httplib::Request& request, httplib::Response& response) {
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
            auto reader = events_.subscribe();
            response.set_header("Cache-Control", "no-cache");
            response.set_chunked_content_provider(
                "text/event-stream",
                [this, reader](std::size_t, httplib::DataSink& sink) {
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
    core::StartupClock startup_;
    EventStream events_;
    platform::GioOpener opener_;
    httplib::Server server_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex main_thread_;
    std::unique_ptr<core::AppState> state_;
    std::unique_ptr<core::AppHandle> handle_;
    std::unique_ptr<app::AppServices> services_;  // after the state: joins the game sessions
    core::CommandTable table_;
    std::unique_ptr<runtime::WorkerPool> pool_;
};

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

}  // namespace kelo::testhost
