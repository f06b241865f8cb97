// The test host's HTTP server: cpp-httplib's, with each connection read as the window's bridge
// would take it and on a thread of its own, so slow clients never hold up other calls.
// - The request head must come whole within kHeadTime of the connection's start; after it the
//   body must keep coming at kLeastBodyRate on average (after a grace of kHeadTime), and no
//   read waits more than kReadWait. A head that falls behind closes its connection unanswered;
//   a body that does is answered as one cut short (the call runs nothing).
// - A chunked body is framed strictly (`ChunkedBodyDecoder`); one that is not is answered with
//   400 and its connection closed, and the call runs nothing.
// - One request per connection: a refused body stays unread, and its connection ends with the
//   answer instead of reading the rest of that body as further requests.
// - Connections are served at once, each on a thread of the server's (made as needed, up to
//   kMostConnections, then kept for later connections); only past that do they wait.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace kelo::testhost {

inline constexpr std::chrono::seconds kHeadTime{10};
inline constexpr std::chrono::seconds kReadWait{5};
inline constexpr std::size_t kLeastBodyRate = std::size_t{64} << 10;  // bytes a second
inline constexpr std::size_t kMostHead = std::size_t{64} << 10;
inline constexpr std::size_t kMostConnections = 256;

class GuardedServer : public httplib::Server {
public:
    GuardedServer();
    // Once bound: lets the kernel hold kMostConnections connections not yet accepted, where
    // cpp-httplib asks for 5, so that a burst of clients is not left to retry its connect.
    void widen_backlog();

private:
    bool process_and_close_socket(socket_t sock) override;
};

}  // namespace kelo::testhost
