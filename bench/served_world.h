// Files a benchmark serves from a fixture server on 127.0.0.1, in the layout of the game's
// hosts: the manifest and version under /meta, asset objects under /resources, libraries
// under /libraries.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/digest.h"
#include "base/json.h"
#include "support/fixture_server.h"

namespace kelo::bench {

struct ServedWorld {
    kelo::test::FixtureServer server;
    std::map<std::string, std::string> files;  // server path → body
    std::uint64_t bytes = 0;

    void put(const std::string& path, std::string body) {
        bytes += body.size();
        files[path] = std::move(body);
    }

    // Serves `version` as the manifest's only version.
    void put_version(const Json& version) {
        const std::string document = version.dump();
        put("/meta/version.json", document);
        const Json manifest = {{"versions",
                                {{{"id", version["id"]},
                                  {"type", "release"},
                                  {"url", server.url("/meta/version.json")},
                                  {"sha1", kelo::sha1_hex(document)}}}}};
        put("/meta/mc/game/version_manifest_v2.json", manifest.dump());
    }

    // Answers every path put (others 404); the endpoint overrides that point the game's
    // hosts here.
    std::string serve() {
        server.route_prefix("/", [this](const kelo::test::RecordedRequest& request) {
            const auto found = files.find(request.path);
            if (found == files.end()) return kelo::test::Reply::text("not found", 404);
            kelo::test::Reply reply;
            reply.body = found->second;
            return reply;
        });
        return Json{{"manifest", server.url("/meta")},
                    {"resources", server.url("/resources")},
                    {"libraries", server.url("/libraries")}}
            .dump();
    }
};

}  // namespace kelo::bench
