// The maker's content service for tests: the search, project and versions routes under
// /launcher/content/ answer as scripted (any status, charset or body) and record their query
// pairs in order; file routes serve download bodies whose SHA-1 the test can state right or
// wrong.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/endpoints.h"
#include "support/fixture_server.h"

namespace kelo::test {

using QueryPairList = std::vector<std::pair<std::string, std::string>>;

// The pairs of a request target's query, form-decoded ("+" is a space), in their order.
QueryPairList query_pairs(std::string_view target);

// One version object of a versions answer; empty fields are left out.
struct FakeVersion {
    std::string id;
    std::string name;
    std::string version_number;
    std::string download_url;
    std::string file_name;
    std::string sha1;
};

class FakeContentService {
public:
    FakeContentService();

    FixtureServer& server() { return server_; }
    // Endpoints whose `api` is this service.
    net::Endpoints endpoints() const;

    void answer_search(Reply reply) { server_.route("/launcher/content/search", std::move(reply)); }
    void answer_project(Reply reply) { server_.route("/launcher/content/project", std::move(reply)); }
    void answer_versions(Reply reply) { server_.route("/launcher/content/versions", std::move(reply)); }
    // {"versions": [...]} with the given versions.
    void answer_versions(const std::vector<FakeVersion>& versions);

    // Serves `bytes` at /files/<name> and gives its address.
    std::string serve_file(const std::string& name, std::string bytes, int status = 200);

    // The query pairs of the last request to the path (empty when none came).
    QueryPairList last_query(std::string_view path) const;
    std::size_t requests_to(std::string_view path) const { return server_.request_count(path); }

private:
    FixtureServer server_;
};

}  // namespace kelo::test
