// Requests, answers and the two ways a request can fail.
#pragma once

#include <cassert>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "net/body_limit.h"

namespace kelo::net {

struct HttpHeader {
    std::string name{};
    std::string value{};
};

// One part of a multipart/form-data body.
struct FormPart {
    std::string name{};
    std::string content{};
    std::string filename{};      // empty: a plain field
    std::string content_type{};  // empty: libcurl's choice
};

struct HttpRequest {
    std::string method = "GET";
    std::string url{};
    std::vector<HttpHeader> headers{};
    std::string body{};
    std::vector<FormPart> form{};  // when not empty, sent as multipart/form-data instead of body
    // Replaces the client's whole-request time-out for this request.
    std::optional<std::chrono::milliseconds> timeout{};
    // Of the final answer's body, whether it is kept in the response or goes to a sink.
    BodyLimit body_limit{};
};

struct HttpResponse {
    int status = 0;
    std::vector<HttpHeader> headers{};  // of the final answer, in arrival order
    std::string body{};
    // The body broke off after the headers; `body` holds what arrived of it.
    bool incomplete = false;

    // First value of the header (name compared without case).
    std::optional<std::string> header(std::string_view name) const;
};

enum class HttpErrorKind {
    request,  // not sent or no answer: DNS, connect, TLS, time-out before the headers, redirects
    body,     // the answer began but its body could not be read in full
};

struct HttpError {
    HttpErrorKind kind{};
    std::string text{};       // libcurl's own message, or the body limit's refusal
    bool over_limit = false;  // the body was refused by the request's body limit
    // A body error's answer as far as it arrived: status, headers and the body so far
    // (`incomplete`). None for a request error.
    std::optional<HttpResponse> partial{};
};

class [[nodiscard]] HttpResult {
public:
    HttpResult(HttpResponse response) : state_(std::move(response)) {}
    HttpResult(HttpError error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    HttpResponse& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    const HttpResponse& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    HttpResponse&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    HttpResponse& operator*() & { return value(); }
    const HttpResponse& operator*() const& { return value(); }
    HttpResponse* operator->() { return &value(); }
    const HttpResponse* operator->() const { return &value(); }

    const HttpError& failure() const {
        assert(!ok());
        return std::get<1>(state_);
    }
    HttpErrorKind error_kind() const { return failure().kind; }
    const std::string& error() const { return failure().text; }

    // The answer whose status arrived: the whole answer, or, while the result is a body
    // error, the answer whose body broke off. Null when no status arrived. Callers that
    // decide by the status before they read the body look here.
    const HttpResponse* arrived() const {
        if (ok()) return &std::get<0>(state_);
        const auto& partial = std::get<1>(state_).partial;
        return partial ? &*partial : nullptr;
    }

    Result<HttpResponse> into_result() && {
        if (ok()) return std::get<0>(std::move(state_));
        return fail(std::get<1>(std::move(state_)).text);
    }

private:
    std::variant<HttpResponse, HttpError> state_{};
};

}  // namespace kelo::net
