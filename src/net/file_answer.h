// A request whose answer's body is streamed into a temporary file beside its target, hashed on
// the way, and never held in memory: the request's body limit bounds the file. Whatever the
// status, the body goes to the file; the caller keeps it (`commit`) only for an answer it
// takes, and a dropped file goes with its temporary name.
//
//   KELO_TRY_ASSIGN(auto file, TemporarySibling::create(target));
//   FileAnswer answer = send_to_file(client, request, file);
//   if (!answer.write_error.empty()) ...; if (!answer.result) ...; else check the status
//   KELO_TRY(file.commit());
#pragma once

#include <cstdint>
#include <string>

#include "base/temporary_sibling.h"
#include "net/http_client.h"

namespace kelo::net {

struct FileAnswer {
    HttpResult result;        // the answer (its body empty), or how it failed
    std::string write_error;  // the system's text when the file could not be written
    std::string sha1_hex;     // lower-case SHA-1 of what was written
    std::uint64_t size = 0;   // bytes written
};

FileAnswer send_to_file(const HttpClient& client, const HttpRequest& request, TemporarySibling& file);

}  // namespace kelo::net
