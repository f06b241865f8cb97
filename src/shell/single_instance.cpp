/*
 * Keeps one launcher per user by means of a Unix stream socket. A later start sends its encoded
 * SecondStart, closes its write half and waits for "ok". The first start's SingleInstanceServer
 * accepts on its own thread, reads to end of stream, decodes the message, answers "ok" and passes
 * the start to the callback. Both sides check the peer's user id through SO_PEERCRED, and each
 * exchange runs under ten-second socket timeouts. The destructor stops the thread through a pipe
 * and removes the socket file.
 */
#include "shell/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/json.h"

namespace kelo::shell {

namespace fs = std::filesystem;

namespace {

// Caps a received start message at 1 MiB; a longer one is dropped without an answer.
constexpr std::size_t max_message = 1 << 20;

// Owns one descriptor and closes it at scope exit unless release() has handed it on.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int release() { return std::exchange(fd, -1); }
};

std::string errno_text() { return std::strerror(errno); }

bool peer_is_same_user(int fd) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
    return cred.uid == getuid();
}

Result<sockaddr_un> address_of(const fs::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    // sun_path needs room for the terminating NUL, so a path that fills it exactly is refused.
    if (path.size() >= sizeof address.sun_path) return fail("socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

bool send_all(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE that
        // would end the process.
        const auto n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads until end of stream; fails past `limit` bytes.
bool receive_all(int fd, std::string& out, std::size_t limit) {
    char buffer[4096];
    for (;;) {
        const auto n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buffer, static_cast<std::size_t>(n));
        // The check runs after the append, so the string can exceed the limit by up to one buffer
        // before the call fails.
        if (out.size() > limit) return false;
    }
}

// Makes a stalled peer end recv or send with an error after `seconds`; the results of setsockopt
// are ignored.
void set_timeouts(int fd, int seconds) {
    timeval tv{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace

Result<fs::path> single_instance_socket_path(const std::string& identifier) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return fs::path(runtime) / (identifier + ".sock");

    // A folder of our own, mode 0700, that no one else owns.
    const fs::path folder = fs::temp_directory_path() / (identifier + "-" + std::to_string(getuid()));
    // An existing folder is accepted here, and the lstat check below decides whether it may be
    // used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("cannot create " + folder.string() + ": " + errno_text());
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return fail("cannot inspect " + folder.string() + ": " + errno_text());
    // lstat does not follow links, so a symlink in place of the folder fails S_ISDIR; the folder
    // must also belong to this user and have no group or other permission bits.
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0)
        return fail("unsafe folder for the instance socket: " + folder.string());
    return folder / "instance.sock";
}

std::string encode_second_start(const SecondStart& start) {
    return Json{{"args", start.args}, {"cwd", start.cwd}}.dump();
}

Result<SecondStart> decode_second_start(const std::string& text) {
    // Parses without exceptions; bad text gives a discarded value, which is not an object and so
    // fails the check below.
    const Json message = Json::parse(text, nullptr, false);
    if (!message.is_object() || !message.contains("args") || !message["args"].is_array() ||
        !message.contains("cwd") || !message["cwd"].is_string())
        return fail("malformed second-start message");
    SecondStart start;
    for (const auto& arg : message["args"]) {
        if (!arg.is_string()) return fail("malformed second-start message");
        start.args.push_back(arg.get<std::string>());
    }
    start.cwd = message["cwd"].get<std::string>();
    return start;
}

Result<bool> forward_to_running_instance(const fs::path& socket, const SecondStart& start) {
    auto address = address_of(socket);
    if (!address) return fail(address.error());
    Fd fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (fd.fd < 0) return fail("socket: " + errno_text());
    if (::connect(fd.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        // A missing socket file or a refused connection means no launcher is running, so the call
        // returns false instead of an error.
        if (errno == ENOENT || errno == ECONNREFUSED) return false;
        return fail("cannot reach the running launcher: " + errno_text());
    }
    // A listener of another user gets nothing from us.
    if (!peer_is_same_user(fd.fd)) return fail("the instance socket belongs to another user");
    set_timeouts(fd.fd, 10);
    // Closing the write half gives the server end of stream, which its receive_all waits for
    // before decoding.
    if (!send_all(fd.fd, encode_second_start(start)) || ::shutdown(fd.fd, SHUT_WR) != 0)
        return fail("cannot hand the start over: " + errno_text());
    std::string answer;
    // The reply must be exactly "ok"; on any failure the server closes the connection without a
    // reply, and that case fails here.
    if (!receive_all(fd.fd, answer, 64) || answer != "ok")
        return fail("the running launcher did not take the start over");
    return true;
}

Result<std::unique_ptr<SingleInstanceServer>> SingleInstanceServer::listen(const fs::path& socket,
                                                                           Callback callback) {
    auto address = address_of(socket);
    if (!address) return fail(address.error());
    Fd fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (fd.fd < 0) return fail("socket: " + errno_text());

    auto try_bind = [&] { return ::bind(fd.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0; };
    // EADDRINUSE means the file already exists. A successful connect shows a live listener;
    // otherwise the file is stale and is removed before a second bind.
    if (!try_bind()) {
        if (errno != EADDRINUSE) return fail("cannot bind " + socket.string() + ": " + errno_text());
        // A socket file left by an ended program: nobody answers on it.
        Fd probe{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
        if (::connect(probe.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0)
            return fail("another launcher already listens on " + socket.string());
        ::unlink(socket.c_str());
        if (!try_bind()) return fail("cannot bind " + socket.string() + ": " + errno_text());
    }
    ::chmod(socket.c_str(), 0600);
    if (::listen(fd.fd, 8) != 0) return fail("listen: " + errno_text());

    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) return fail("pipe: " + errno_text());
    // Token can be built only inside this class, so a server comes into being only through listen.
    // release() passes the listening descriptor to the server, whose destructor closes it.
    return std::make_unique<SingleInstanceServer>(Token{}, socket, fd.release(), wake[0], wake[1],
                                                  std::move(callback));
}

// thread_ is declared last, so serve starts only after every other member is set.
SingleInstanceServer::SingleInstanceServer(Token, fs::path socket, int listen_fd, int wake_read, int wake_write,
                                           Callback callback)
    : socket_(std::move(socket)),
      listen_fd_(listen_fd),
      wake_read_(wake_read),
      wake_write_(wake_write),
      callback_(std::move(callback)),
      thread_([this] { serve(); }) {}

SingleInstanceServer::~SingleInstanceServer() {
    const char byte = 0;
    // One byte on the wake pipe makes the poll in serve return, so join does not block forever;
    // the socket file is removed only after the thread has ended.
    [[maybe_unused]] auto written = ::write(wake_write_, &byte, 1);
    thread_.join();
    ::unlink(socket_.c_str());
    ::close(listen_fd_);
    ::close(wake_read_);
    ::close(wake_write_);
}

void SingleInstanceServer::serve() {
    for (;;) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Any event on the wake pipe, including an error, ends the loop.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Clients are served one at a time on this thread, so a slow client can hold the next ones
        // back for up to the ten-second timeouts.
        answer(client);
    }
}

void SingleInstanceServer::answer(int client) {
    Fd fd{client};
    if (!peer_is_same_user(fd.fd)) {
        std::fprintf(stderr, "[SECURITY] Refused a second start from another user\n");
        return;
    }
    set_timeouts(fd.fd, 10);
    std::string message;
    if (!receive_all(fd.fd, message, max_message)) return;
    auto start = decode_second_start(message);
    if (!start) return;
    // The "ok" goes out before the callback runs, so the second start can end while the callback
    // is still working on this server thread.
    send_all(fd.fd, "ok");
    callback_(std::move(*start));
}

}  // namespace kelo::shell
