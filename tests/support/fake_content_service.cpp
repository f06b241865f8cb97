/*
 * Parses request query strings into ordered, form-decoded pairs and implements the content-service
 * fixture on a FixtureServer. Routes are set on the server, the server logs each request, and
 * last_query reads that log newest first to recover the query a given path last received.
 */
#include "support/fake_content_service.h"

#include <nlohmann/json.hpp>

#include "base/hex.h"

namespace kelo::test {
namespace {

// A '+' becomes a space, and %XY becomes one byte when two more characters follow. A '%' without
// two hex digits after it is kept as-is and the following characters are copied. Example: a%2Bb+c
// gives a+b c.
std::string form_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_digit_value(text[i + 1]);
            const int low = hex_digit_value(text[i + 2]);
            if (high < 0 || low < 0) {
                out += text[i];
                continue;
            }
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// Without a '?' there are no pairs. Each '&'-separated piece gives one pair, and a piece without
// '=' gets an empty value. Empty pieces still count, so x?a=1& yields (a,1) and an empty pair.
QueryPairList query_pairs(std::string_view target) {
    QueryPairList pairs;
    const std::size_t question = target.find('?');
    if (question == std::string_view::npos) return pairs;
    std::string_view query = target.substr(question + 1);
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t equals = pair.find('=');
        pairs.emplace_back(form_decode(pair.substr(0, equals)),
                           equals == std::string_view::npos ? std::string() : form_decode(pair.substr(equals + 1)));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return pairs;
}

FakeContentService::FakeContentService() = default;

net::Endpoints FakeContentService::endpoints() const {
    // Only the api endpoint is overridden; when the override is rejected, the default endpoints
    // are returned instead of an error.
    auto endpoints = net::Endpoints::with_overrides(R"({"api":")" + server_.base_url() + R"("})");
    return endpoints ? *endpoints : net::Endpoints();
}

void FakeContentService::answer_versions(const std::vector<FakeVersion>& versions) {
    // ordered_json keeps members in insertion order, and the put helper skips empty fields.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& version : versions) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        auto put = [&](const char* key, const std::string& value) {
            if (!value.empty()) object[key] = value;
        };
        put("id", version.id);
        put("name", version.name);
        put("version_number", version.version_number);
        put("download_url", version.download_url);
        put("file_name", version.file_name);
        put("sha1", version.sha1);
        list.push_back(object);
    }
    answer_versions(Reply::json(nlohmann::ordered_json{{"versions", list}}.dump()));
}

std::string FakeContentService::serve_file(const std::string& name, std::string bytes, int status) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(bytes);
    server_.route("/files/" + name, reply);
    return server_.url("/files/" + name);
}

// Paths are compared without the query, and the newest matching request wins.
QueryPairList FakeContentService::last_query(std::string_view path) const {
    const auto requests = server_.requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
        if (it->path == path) return query_pairs(it->target);
    return {};
}

}  // namespace kelo::test
