/*
 * Puts a GuardedStream between each accepted socket and cpp-httplib's request parser: `read` pulls
 * raw blocks under deadlines, passes the head through as it came while watching its lines for
 * Transfer-Encoding, then decodes a chunked body strictly and frames it anew or passes other
 * bodies on as they come. A badly framed body gets a 400 written by the stream itself, after which
 * cpp-httplib's own writes are dropped. ConnectionThreads takes the place of cpp-httplib's pool so
 * each connection runs at once on a thread of its own, up to a cap. Each socket serves one
 * request, then is shut down and closed.
 */
#include "testhost/guarded_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testhost/chunked_body.h"

namespace kelo::testhost {

namespace {

using Clock = std::chrono::steady_clock;

// As long as cpp-httplib's own sockets wait to send.
constexpr std::chrono::seconds kWriteWait{5};

// Its size sets the Content-Length of the 400 that `refuse` sends.
constexpr std::string_view kNotWellFramed =
    R"({"ok":false,"error":"cannot read the command: its body is not framed"})";

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // Example: " chunked\t" gives first 1 and last 7, so "chunked"; a field of only blanks gives
    // an empty view.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool wait_for(int fd, short events, Clock::duration wait) {
    pollfd p{fd, events, 0};
    // A negative wait becomes zero so poll returns at once; rounding up keeps a sub-millisecond
    // remainder from becoming a zero wait.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(wait, Clock::duration::zero()));
    int ready;
    // A poll interrupted by a signal starts again with the full wait; a timeout or error gives
    // false.
    while ((ready = ::poll(&p, 1, static_cast<int>(ms.count()))) < 0 && errno == EINTR) {
    }
    return ready > 0;
}

void address_of(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* at = reinterpret_cast<sockaddr*>(&address);
    // On failure `ip` and `port` are left as they were.
    if ((peer ? ::getpeername(fd, at, &length) : ::getsockname(fd, at, &length)) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        port = ntohs(v6->sin6_port);
    }
    ip = text;
}

// One connection's bytes as cpp-httplib reads them: the head passed on as it came, within its
// time; then the body, a chunked one decoded strictly and framed anew, at its least rate.
class GuardedStream : public httplib::Stream {
public:
    explicit GuardedStream(int fd) : fd_(fd), start_(Clock::now()) {}

    // Decoded bytes not yet handed out count as readable without polling the socket.
    bool is_readable() const override { return at_ < decoded_.size() || wait_for(fd_, POLLIN, kReadWait); }
    bool is_writable() const override { return wait_for(fd_, POLLOUT, kWriteWait); }

    ssize_t read(char* ptr, size_t size) override {
        // A block may decode to nothing (only chunk size bytes, say), so reading goes on until
        // there is output, a failure, or the peer's close (0).
        while (at_ == decoded_.size()) {
            decoded_.clear();
            at_ = 0;
            if (broken_) return -1;
            char block[16384];
            const ssize_t got = receive(block, sizeof block);
            if (got <= 0) return got;
            take(std::string_view(block, static_cast<std::size_t>(got)));
        }
        const std::size_t n = std::min(size, decoded_.size() - at_);
        std::memcpy(ptr, decoded_.data() + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }

    // Once this stream has answered for itself, what cpp-httplib writes goes nowhere.
    ssize_t write(const char* ptr, size_t size) override {
        // Reporting the whole size as sent lets cpp-httplib finish without an error of its own.
        if (answered_) return static_cast<ssize_t>(size);
        return send_all(std::string_view(ptr, size));
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address_of(fd_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address_of(fd_, false, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    enum class Phase { head, chunked, plain };

    // The time this connection still has for its next bytes.
    Clock::time_point deadline() const {
        if (phase_ == Phase::head) return start_ + kHeadTime;
        // The deadline moves on one second for each kLeastBodyRate bytes received. Example:
        // 1048576 body bytes add 16 s to the body's start plus the 10 s grace.
        return body_start_ + kHeadTime + std::chrono::seconds(body_bytes_ / kLeastBodyRate);
    }

    ssize_t receive(char* block, std::size_t size) {
        const auto left = deadline() - Clock::now();
        // Each poll waits at most kReadWait and never past the deadline; running out marks the
        // stream broken.
        if (left <= Clock::duration::zero() || !wait_for(fd_, POLLIN, std::min<Clock::duration>(kReadWait, left)))
            return fail();
        ssize_t got;
        while ((got = ::recv(fd_, block, size, 0)) < 0 && errno == EINTR) {
        }
        // After `fail`, `broken_` makes every later `read` return -1 without touching the socket.
        return got < 0 ? fail() : got;
    }

    ssize_t fail() {
        broken_ = true;
        return -1;
    }

    void take(std::string_view bytes) {
        // Byte by byte so the phase can change exactly at the head's end, leaving the rest of the
        // same block to the body path.
        while (phase_ == Phase::head && !bytes.empty()) {
            const char c = bytes.front();
            bytes.remove_prefix(1);
            decoded_ += c;
            // Dropping what was buffered and marking the stream broken makes the next `read`
            // return -1, so the oversized head never reaches the parser.
            if (++head_bytes_ > kMostHead) {
                decoded_.clear();
                broken_ = true;
                return;
            }
            if (c == '\n') end_of_line();
            else line_ += c;
        }
        // Raw bytes, chunk framing included, are what the deadline measures.
        if (phase_ != Phase::head) body_bytes_ += bytes.size();
        if (phase_ == Phase::chunked) {
            // `feed` appends decoded data to `decoded_` directly and removes from `bytes` what it
            // used.
            if (chunks_.feed(bytes, decoded_) == ChunkedBodyDecoder::Status::malformed) return refuse();
            // Every later byte is then appended as it came.
            if (!bytes.empty()) phase_ = Phase::plain;  // after the body's end: left for no one
        }
        if (phase_ == Phase::plain) decoded_.append(bytes);
    }

    void end_of_line() {
        std::string_view line = line_;
        if (line.ends_with('\r')) line.remove_suffix(1);
        // The first line, even an empty one, counts as the request line and never ends the head;
        // only a later empty line does.
        if (line.empty() && head_lines_ > 0) {
            // A body that is not chunked is passed on untouched, for cpp-httplib to read by its
            // own headers.
            phase_ = chunked_ ? Phase::chunked : Phase::plain;
            body_start_ = Clock::now();
        } else if (head_lines_++ > 0 && !transfer_encoding_seen_) {
            // The first Transfer-Encoding field decides, as cpp-httplib reads it.
            const auto colon = line.find(':');
            if (colon != std::string_view::npos && equals_ignoring_case(line.substr(0, colon), "Transfer-Encoding")) {
                transfer_encoding_seen_ = true;
                // Only the whole value "chunked", case ignored and blanks trimmed, counts; "gzip,
                // chunked" leaves the body plain.
                chunked_ = equals_ignoring_case(trimmed(line.substr(colon + 1)), "chunked");
            }
        }
        line_.clear();
    }

    void refuse() {
        decoded_.clear();
        // `broken_` makes the parser's next read fail, and `answered_` then sinks the answer
        // cpp-httplib writes itself.
        broken_ = true;
        (void)send_all("HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\nContent-Length: " +
                       std::to_string(kNotWellFramed.size()) + "\r\nConnection: close\r\n\r\n" +
                       std::string(kNotWellFramed));
        answered_ = true;
    }

    ssize_t send_all(std::string_view bytes) {
        const std::size_t size = bytes.size();
        while (!bytes.empty()) {
            // Each send waits at most kWriteWait for room; a peer that stops reading gives -1.
            if (!wait_for(fd_, POLLOUT, kWriteWait)) return -1;
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the failure comes back as -1
            // instead.
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return -1;
            // A partial send leaves the rest for the next turn of the loop.
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return static_cast<ssize_t>(size);
    }

    int fd_;
    Clock::time_point start_;
    Clock::time_point body_start_;
    Phase phase_ = Phase::head;
    std::string line_;
    // Includes the request line, so the header check skips the first line.
    std::size_t head_lines_ = 0;
    std::size_t head_bytes_ = 0;
    std::uint64_t body_bytes_ = 0;
    bool transfer_encoding_seen_ = false;
    bool chunked_ = false;
    ChunkedBodyDecoder chunks_;
    std::string decoded_;
    std::size_t at_ = 0;
    bool broken_ = false;
    bool answered_ = false;
};

// A thread for every connection at once, up to `most`; a thread whose connection has ended
// waits for the next one.
class ConnectionThreads : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(std::size_t most) : most_(most) {}
    ~ConnectionThreads() override { shutdown(); }

    void enqueue(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        // `free_` counts idle threads; a job claims one, else makes a thread while under `most_`,
        // else waits queued until a thread finishes its connection.
        if (free_ > 0) --free_;  // a waiting thread takes it
        else if (threads_.size() < most_) threads_.emplace_back([this] { work(); });
        wake_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // Threads only leave once the queue is empty, so jobs queued before shutdown still run
        // before the joins return.
        for (auto& thread : threads_)
            if (thread.joinable()) thread.join();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
            // Reached only while stopping with no job left.
            if (jobs_.empty()) return;
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            // The lock is released while a whole connection is served, so other threads and
            // `enqueue` go on meanwhile.
            lock.unlock();
            job();
            lock.lock();
            ++free_;
        }
    }

    std::size_t most_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::size_t free_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;  // only the enqueuing thread adds, only shutdown joins
};

}  // namespace

GuardedServer::GuardedServer() {
    // cpp-httplib takes the queue and deletes it when it stops listening.
    new_task_queue = [] { return std::make_unique<ConnectionThreads>(kMostConnections).release(); };
}

// Calling listen again on the bound socket sets its backlog anew.
void GuardedServer::widen_backlog() { ::listen(svr_sock_, static_cast<int>(kMostConnections)); }

bool GuardedServer::process_and_close_socket(socket_t sock) {
    bool closed = false;
    bool served = false;
    {
        GuardedStream stream(sock);
        // Passing true closes the connection after one request; the stream goes out of scope
        // before the socket it reads is closed.
        served = process_request(stream, true, closed, nullptr);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

}  // namespace kelo::testhost
