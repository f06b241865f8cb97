// A benchmark's fixture server in a child process of its own, so that the work of serving is
// not counted against the client being measured: forked before the benchmark starts any
// thread, optionally pinned to cores of its own (`--server-cpus`), it builds its server, hands
// the parent what it needs to reach it (addresses, documents) and serves until the parent lets
// it go or ends.
#pragma once

#include <sched.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/unique_fd.h"

namespace kelo::bench {

// "3", "3-5", "0,2,4-6": the cores of a taskset list.
Result<cpu_set_t> parse_cpu_list(std::string_view list);
// The cores this process may run on, in the same notation.
std::string cpu_list_text(const cpu_set_t& cores);
std::string own_cpu_list();

// Takes `--server-cpus LIST` out of argv (both words); nullopt without it. Exits with a
// usage line when LIST does not parse.
std::optional<cpu_set_t> take_server_cpus(int& argc, char** argv);

class ServerProcess {
public:
    // `ready` sends the parent its message and returns once the parent lets the server go.
    using Ready = std::function<void(const std::string& message)>;
    // `serve` runs in the child: it builds the server, calls `ready` once and returns. Throws
    // when the child ends without a message.
    ServerProcess(const std::optional<cpu_set_t>& cores, const std::function<void(const Ready&)>& serve);
    // Lets the server go and waits for the child.
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& message() const { return message_; }
    // The cores the server runs on.
    const std::string& cores() const { return cores_; }

private:
    pid_t child_ = -1;
    UniqueFd release_;  // the parent's end: closing it lets the server go
    std::string message_;
    std::string cores_;
};

}  // namespace kelo::bench
