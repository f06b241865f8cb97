/*
 * Runs a benchmark's fixture server in a forked child, with helpers for reading and printing
 * taskset-style core lists and for taking `--server-cpus` out of argv. The constructor opens two
 * pipes and forks. The child pins itself to the given cores, runs `serve`, writes its message on
 * the ready pipe and closes it, then blocks reading the release pipe. The parent reads the ready
 * pipe to end of file and throws if nothing arrived. The destructor closes the parent's release
 * end, which ends the child's blocking read, then reaps the child.
 */
#include "server_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace kelo::bench {
namespace {

// Accepts only a whole string of decimal digits naming a core in [0, CPU_SETSIZE). "", "3x" and
// "-1" all give nullopt.
std::optional<int> core_number(std::string_view digits) {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    if (value < 0 || value >= CPU_SETSIZE) return std::nullopt;
    return value;
}

// Loops over partial writes and retries on EINTR. Any zero or failed write reports false.
bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Everything up to the writer's close; false on a read error.
bool read_all(int fd, std::string& out) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        // End of file comes only when every copy of the write end is closed: the child's close
        // after its message, or its exit.
        if (got == 0) return true;
        out.append(buffer, static_cast<std::size_t>(got));
    }
}

// The child's whole life; never returns.
[[noreturn]] void run_server(int ready_fd, int release_fd, const std::optional<cpu_set_t>& cores,
                             const std::function<void(const ServerProcess::Ready&)>& serve) {
    // Pinning happens before `serve` builds the server, so every thread it starts inherits the
    // affinity. Exiting here sends no message, so the parent's constructor throws.
    if (cores && sched_setaffinity(0, sizeof *cores, &*cores) != 0) {
        std::fprintf(stderr, "server process: cannot run on cores %s: %s\n", cpu_list_text(*cores).c_str(),
                     std::strerror(errno));
        _exit(1);
    }
    bool told = false;
    try {
        serve([&](const std::string& message) {
            // Closing the ready end right after writing is what lets the parent's read_all finish.
            // The loop below then blocks until the parent closes the release end (read returns 0)
            // or the read fails.
            told = write_all(ready_fd, message);
            ::close(ready_fd);
            char byte = 0;
            for (;;) {
                const ssize_t got = ::read(release_fd, &byte, 1);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
            }
        });
    } catch (const std::exception& error) {
        std::fprintf(stderr, "server process: %s\n", error.what());
    }
    // `_exit` skips the destructors and atexit handlers of this forked copy. The status is 0 only
    // if the whole message was written, even when `serve` later threw.
    _exit(told ? 0 : 1);
}

}  // namespace

// "0,2,4-6" splits at commas into "0", "2" and "4-6", which set cores 0, 2, 4, 5 and 6. "5-3" and
// the empty range in "1,,2" fail, but a trailing comma as in "1," ends the loop and is accepted.
Result<cpu_set_t> parse_cpu_list(std::string_view list) {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (list.empty()) return fail("no cores given");
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view range = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        const auto dash = range.find('-');
        const auto first = core_number(range.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : core_number(range.substr(dash + 1));
        if (!first || !last || *first > *last) return fail("not a list of cores: " + std::string(range));
        for (int core = *first; core <= *last; ++core) CPU_SET(core, &cores);
    }
    return cores;
}

// Collapses runs of set cores: {0,2,4,5,6} gives "0,2,4-6". An empty set gives "".
std::string cpu_list_text(const cpu_set_t& cores) {
    std::string text;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (!CPU_ISSET(core, &cores)) continue;
        int last = core;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &cores)) ++last;
        if (!text.empty()) text += ',';
        text += std::to_string(core);
        if (last > core) text += '-' + std::to_string(last);
        core = last;
    }
    return text;
}

std::string own_cpu_list() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // "?" stands for an affinity that could not be read.
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return "?";
    return cpu_list_text(cores);
}

std::optional<cpu_set_t> take_server_cpus(int& argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--server-cpus") != 0) continue;
        auto cores = i + 1 < argc ? parse_cpu_list(argv[i + 1]) : Result<cpu_set_t>(fail("no cores given"));
        if (!cores) {
            std::fprintf(stderr, "--server-cpus LIST (as taskset -c takes it): %s\n", cores.error().c_str());
            std::exit(2);
        }
        // Shifts the rest of argv left by two slots, including the terminating null at argv[argc].
        // With "prog a --server-cpus 1" (argc 4), argv[2] takes argv[4], and argc becomes 2. Only
        // the first occurrence is taken.
        for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
        argc -= 2;
        return *cores;
    }
    return std::nullopt;
}

// Without requested cores, the child inherits the parent's affinity, so that set is the one
// recorded.
ServerProcess::ServerProcess(const std::optional<cpu_set_t>& cores, const std::function<void(const Ready&)>& serve)
    : cores_(cores ? cpu_list_text(*cores) : own_cpu_list()) {
    // Close-on-exec, so that no program the benchmark starts keeps the server alive.
    int ready[2];
    int release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        throw std::runtime_error("pipe failed");
    }
    // Flushing first stops output still buffered in stdio from being copied into the child and
    // written twice.
    std::fflush(nullptr);
    child_ = ::fork();
    if (child_ == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        run_server(ready[1], release[0], cores, serve);
    }
    ::close(ready[1]);
    ::close(release[0]);
    // The parent has closed the child's ends, so the ready pipe reaches end of file once the child
    // closes its end or dies.
    release_ = UniqueFd(release[1]);
    const UniqueFd from_child(ready[0]);
    // Both remaining ends are already owned by UniqueFd, so this throw closes them.
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (!read_all(from_child.get(), message_) || message_.empty()) {
        // Closing the release end first lets a child that is still blocked waiting for release
        // exit, so waitpid cannot hang.
        release_.reset();
        ::waitpid(child_, nullptr, 0);
        throw std::runtime_error("the server process ended before it served");
    }
}

ServerProcess::~ServerProcess() {
    // The release must close before waitpid. Otherwise the child stays blocked in its read and the
    // wait never returns.
    release_.reset();
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
}

}  // namespace kelo::bench
