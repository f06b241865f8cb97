/*
 * Streams an answer's body chunk by chunk into the temporary file, hashing and counting only the
 * chunks that were written.
 */
#include "net/file_answer.h"

#include "base/digest.h"

namespace kelo::net {

FileAnswer send_to_file(const HttpClient& client, const HttpRequest& request, TemporarySibling& file) {
    Sha1Hasher hasher;
    std::string write_error;
    std::uint64_t size = 0;
    HttpResult result = client.send(request, [&](std::string_view chunk) {
        auto written = file.write(chunk);
        if (!written) {
            // Returning false stops the transfer, so the system's text is kept here for the
            // caller.
            write_error = written.error();
            return false;
        }
        hasher.update(chunk);
        size += chunk.size();
        return true;
    });
    return FileAnswer{std::move(result), std::move(write_error), hasher.finish_hex(), size};
}

}  // namespace kelo::net
