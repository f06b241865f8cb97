// The page's two schemes: kelo://localhost serves the embedded assets under the
// content-security policy; ipc://localhost takes command calls from the page's top frame and
// answers each exactly once. Events go to the page as call arguments, never as script text.
#include <libsoup/soup.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "core/call_body_rules.h"
#include "shell/bridge_request.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/shell_app.h"
#include "shell/mime_types.h"

namespace kelo::shell {

namespace {

// Builds a complete scheme response from an in-memory body: the bytes are copied into a GBytes,
// wrapped in a memory stream of known size, and sent with the status, content type and given
// headers.
void finish(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
            std::string_view content_type, std::initializer_list<std::pair<const char*, std::string>> headers) {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    // The size is read before our GBytes reference is dropped; the stream keeps its own reference.
    const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
    GObjectPtr<GInputStream> stream{g_memory_input_stream_new_from_bytes(bytes)};
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> response{webkit_uri_scheme_response_new(stream.get(), size)};
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
    // The std::string copy gives the string_view a terminating NUL for the C call.
    webkit_uri_scheme_response_set_content_type(response.get(), std::string(content_type).c_str());
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name, value.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Command answers allow only the app origin across origins and are never cached.
void finish_command(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
                    std::string_view content_type) {
    finish(request, status, reason, std::move(body), content_type,
           {{"Access-Control-Allow-Origin", std::string(app_origin)}, {"Cache-Control", "no-store"}});
}

// Every call answers {"ok": true, "value": ...} or {"ok": false, "error": "..."}.
void finish_result(WebKitURISchemeRequest* request, const Result<Json>& result, int status = 200,
                   const char* reason = "OK") {
    // Example: success with 5 gives {"ok":true,"value":5}; failure "x" gives
    // {"ok":false,"error":"x"}.
    const Json answer =
        result ? Json{{"ok", true}, {"value", *result}} : Json{{"ok", false}, {"error", result.error()}};
    // The replace handler turns invalid UTF-8 into replacement characters instead of throwing.
    finish_command(request, status, reason, answer.dump(-1, ' ', false, Json::error_handler_t::replace),
                   "application/json");
}

// One call's answer: the first reply wins; a call dropped without one is rejected.
struct PendingCall {
    // Holds its own reference, so the request stays valid while the command runs.
    GObjectPtr<WebKitURISchemeRequest> request;
    // Atomic because the reply function may be called from several threads; exchange lets exactly
    // one reply through.
    std::atomic<bool> answered{false};

    explicit PendingCall(WebKitURISchemeRequest* r) : request(ref_object(r)) {}
    // Runs when the last copy of the reply function goes away. If no reply took the request, a
    // failure answer is posted so the page's call still ends.
    ~PendingCall() {
        if (!request) return;
        // release hands the reference to the posted task, which finishes the request and unrefs it
        // on the main thread.
        post_to_main([r = request.release()] {
            finish_result(r, fail("The command ended without an answer"));
            g_object_unref(r);
        });
    }
};

// The returned function captures one shared PendingCall, so all copies of a reply share a single
// answered flag.
CallReply reply_for(WebKitURISchemeRequest* request) {
    auto call = std::make_shared<PendingCall>(request);
    return [call](Result<Json> result) {
        // exchange returns the old value, so only the first reply sees false; later ones return
        // here.
        if (call->answered.exchange(true)) return;
        post_to_main([call, result = std::move(result)] {
            // Moving the request out leaves PendingCall empty, so its destructor posts no second
            // answer.
            auto request = std::move(call->request);
            finish_result(request.get(), result);
        });
    };
}

// The body's length as its headers declare it; none when they do not.
std::optional<std::uint64_t> declared_length(SoupMessageHeaders* headers) {
    // Without a Content-Length header the length is unknown, so soup's getter is called only when
    // the header is present.
    if (!headers || !soup_message_headers_get_one(headers, "Content-Length")) return std::nullopt;
    return static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
}

// Reads the body into `body`, refusing it with `too_large` once it passes `max` bytes: from its
// declared length before anything is read, else as soon as more than `max` have come.
template <class Buffer>
Result<void> read_body(WebKitURISchemeRequest* request, SoupMessageHeaders* headers, std::size_t max,
                       const std::string& too_large, Buffer& body) {
    // A declared length over the limit is refused before anything is read.
    if (const auto declared = declared_length(headers); declared && *declared > max) return fail(too_large);
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    // No body stream means an empty body, which succeeds.
    if (!stream) return success();
    // Owned here and unreffed on every return path.
    GObjectPtr<GInputStream> owned{stream};
    char chunk[16384];
    for (;;) {
        GError* read_error = nullptr;
        // Reads at most one byte past the limit, so crossing it is seen without reading much
        // beyond it. Example: max 100 with 95 bytes buffered gives room 100 - 95 + 1 = 6.
        const std::size_t room = std::min(sizeof chunk, max - std::min(body.size(), max) + 1);
        const gssize n = g_input_stream_read(stream, chunk, room, nullptr, &read_error);
        if (n < 0) {
            // Owning the error frees it; a null error gives an empty message.
            GErrorPtr error{read_error};
            return fail(std::string("cannot read the command: ") + (error ? error->message : ""));
        }
        // A read of 0 is the end of the stream.
        if (n == 0) return success();
        body.insert(body.end(), chunk, chunk + n);
        // Checked after each chunk, so a body with no declared length is refused as soon as it
        // passes max.
        if (body.size() > max) return fail(too_large);
    }
}

// A JSON body whole, checked to be an object; or a file's raw bytes, up to the command's
// limit, with the other arguments from their header.
Result<core::CallBody> read_call_body(WebKitURISchemeRequest* request, SoupMessageHeaders* headers,
                                      const core::BytesLimit& limit) {
    // Missing headers mean no content type, so the body is read as JSON text.
    const char* type = headers ? soup_message_headers_get_one(headers, "Content-Type") : nullptr;
    core::CallBody body;
    body.raw = type && core::is_raw_body(type);
    // body_limit picks the limit for this kind of body from the command's limit.
    const core::BytesLimit most = core::body_limit(body.raw, limit);
    if (!body.raw) {
        KELO_TRY(read_body(request, headers, most.max, most.refusal, body.text));
        KELO_TRY(core::check_command_args(body.text));
        return body;
    }
    // `headers` is non-null here, because raw needs a content type read from it; the JSON
    // arguments travel in this header while the body carries the bytes.
    const char* header = soup_message_headers_get_one(headers, std::string(core::arguments_header).c_str());
    KELO_TRY_ASSIGN(body.text, core::arguments_from_header(header ? header : ""));
    KELO_TRY(read_body(request, headers, most.max, most.refusal, body.payload));
    return body;
}

}  // namespace

// Only requests whose origin is app_origin get assets. The root maps to /index.html, and a foreign
// origin or a missing asset gets a 404 that still carries the policy header.
void ShellApp::handle_asset_request(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    std::string path = raw_path && *raw_path ? raw_path : "/";
    if (path == "/") path = "/index.html";
    const auto bytes = uri && origin_of(uri) == app_origin ? context_.assets->get(path) : std::nullopt;
    if (!bytes) {
        finish(request, 404, "Not Found", "Not found", "text/plain; charset=utf-8",
               {{"Content-Security-Policy", context_.config.content_security_policy}});
        return;
    }
    finish(request, 200, "OK", std::string(bytes->begin(), bytes->end()), mime_type_for(path),
           {{"Content-Security-Policy", context_.config.content_security_policy}, {"Cache-Control", "no-cache"}});
}

// Answers preflights and refuses non-POST methods. It then checks the caller's origin, page and
// command host, and reads the body within the command's limit. Finally it routes `plugin:`
// commands to the shell and all others to the dispatcher.
void ShellApp::handle_ipc_request(WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method && std::string_view(method) == "OPTIONS") {
        // The CORS preflight of a call with a JSON content type: only our page may follow it.
        finish(request, 204, "No Content", "", "text/plain",
               {{"Access-Control-Allow-Origin", std::string(app_origin)},
                {"Access-Control-Allow-Methods", "POST"},
                {"Access-Control-Allow-Headers", "Content-Type, " + std::string(core::arguments_header)},
                {"Cache-Control", "no-store"}});
        return;
    }
    // A null method also counts as not POST.
    if (!method || std::string_view(method) != "POST") {
        finish_result(request, fail("Commands are sent with POST"), 405, "Method Not Allowed");
        return;
    }
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    WebKitWebView* sender = webkit_uri_scheme_request_get_web_view(request);
    // The page URI is read only for requests from this window's own web view; any other view is
    // checked with an empty page.
    const char* page = sender == web_view_ ? webkit_web_view_get_uri(web_view_) : nullptr;
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto caller = check_bridge_caller(origin ? origin : "", page ? page : "");
    if (caller && (!uri || origin_of(uri) != std::string(ipc_scheme) + "://localhost"))
        caller = fail("Command refused: unknown command host");
    if (!caller) {
        std::fprintf(stderr, "[SECURITY] Refused a command from origin %s\n", origin ? origin : "(none)");
        finish_result(request, fail(caller.error()), 403, "Forbidden");
        return;
    }

    auto name = command_name_from_path(
        webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "");
    // `plugin:` commands, and calls made without a dispatcher, get the default limit; only
    // dispatcher commands have their own.
    const core::BytesLimit limit =
        name && dispatcher_ && name->rfind("plugin:", 0) != 0 ? dispatcher_->bytes_limit(*name) : core::BytesLimit();
    // A bad command name becomes a failed body, so it is answered by the shared check below.
    auto body = name ? read_call_body(request, headers, limit) : Result<core::CallBody>(fail(name.error()));
    if (!body) {
        // Failures up to here answer directly, before any PendingCall exists.
        finish_result(request, fail(body.error()));
        return;
    }

    // From here on, every path answers through `reply`; a reply dropped unused still answers
    // through PendingCall.
    auto reply = reply_for(request);
    // rfind at position 0 tests only the prefix.
    if (name->rfind("plugin:", 0) == 0) {
        // The shell's own commands take JSON arguments only.
        auto args = body->raw ? Result<Json>(fail("Invalid command arguments: a JSON object is expected"))
                              : parse_command_args(body->text);
        if (!args) return reply(fail(args.error()));
        // Shell commands are checked against the permission table for the window main in the local
        // context.
        auto allowed = check_command(context_.permissions.table, *name, "main", ExecutionContext::local);
        if (!allowed) {
            reply(fail(allowed.error()));
            return;
        }
        run_shell_command(*name, *args, std::move(reply));
        return;
    }
    // Without a dispatcher, only `plugin:` commands are served.
    if (!dispatcher_) {
        reply(fail("Unknown command: " + *name));
        return;
    }
    // The dispatcher reads the text itself, bytes arguments straight into buffers.
    dispatcher_->invoke(*name, std::move(*body), std::move(reply));
}

void ShellApp::emit(std::string_view event, const Json& payload) {
    // Event and payload are copied into the task; listeners_ is read only inside it, on the main
    // thread.
    post_to_main([this, event = std::string(event), payload = payload] {
        const auto it = listeners_.find(event);
        // Events nobody listens for never reach the page.
        if (it == listeners_.end() || it->second.empty()) return;
        send_event(event, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
    });
}

void ShellApp::send_event(const std::string& event, const std::string& payload) {
    if (!web_view_) return;
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(event.c_str()));
    g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload.c_str()));
    // The call consumes the builder's floating dictionary. The script receives `event` and
    // `payload` as named arguments and does nothing when the page has no window.__KELO_IPC__.emit.
    webkit_web_view_call_async_javascript_function(
        web_view_,
        "const receiver = window.__KELO_IPC__;\n"
        "if (receiver && typeof receiver.emit === 'function') receiver.emit(event, payload);",
        -1, g_variant_builder_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace kelo::shell
