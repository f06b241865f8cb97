// The test host program started over a data folder, on a port of its own choice.
#pragma once

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/json.h"
#include "net/endpoints.h"
#include "platform/line_reader.h"
#include "platform/process.h"

namespace kelo::app {

// The endpoints file's text with every outside host at `base`, so nothing leaves the machine.
inline std::string every_endpoint_at(const std::string& base) {
    Json overrides = Json::object();
    for (std::size_t i = 0; i < net::kEndpointCount; ++i)
        overrides[std::string(net::endpoint_key(static_cast<net::Endpoint>(i)))] = base;
    return overrides.dump();
}

// A file system whose locks differ from a local disk's, as a stand-in flock preloaded into the
// test host program: NFS's (a lock that the descriptor's access cannot back is refused with
// EBADF) and one where no lock daemon runs (ENOLCK). `library` empty: a local disk.
struct LockStandin {
    const char* name;
    const char* library;

    // The environment that preloads it; the sanitizer's runtime, where there is one, first.
    std::vector<std::pair<std::string, std::string>> env() const {
        if (std::string_view(library).empty()) return {};
        const std::string first = KELO_SANITIZER_RUNTIME;
        return {{"LD_PRELOAD", first.empty() ? std::string(library) : first + ":" + library}};
    }
};
inline constexpr LockStandin kLocalLocks{"local disk", ""};
inline constexpr LockStandin kNfsLocks{"nfs", KELO_FLOCK_NFS_PATH};
inline constexpr LockStandin kNoLocks{"nolck", KELO_FLOCK_NOLCK_PATH};

// The answer of the host on `port` to `command`, waited for up to a minute: `ok` with `value` or
// `error` ("no answer" when none came).
inline Json answer_at(int port, const std::string& command, const Json& args) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(60));
    auto response = client.Post(("/ipc/" + command).c_str(), args.dump(), "application/json");
    if (!response) return Json{{"ok", false}, {"error", "no answer"}};
    return Json::parse(response->body);
}

// The usernames of a profile list answered.
inline std::vector<std::string> usernames_in(const Json& answer) {
    std::vector<std::string> names;
    for (const auto& profile : answer.value("value", Json::array())) names.push_back(profile["username"]);
    return names;
}

// Every event the host on `port` sends while `during` runs; `end` then ends the host, and with
// it the stream.
inline std::string events_while(int port, const std::function<void()>& during, const std::function<void()>& end) {
    std::string received;
    std::promise<void> connected;
    std::jthread reader([&] {
        httplib::Client client("127.0.0.1", port);
        client.Get(
            "/events",
            [&](const httplib::Response&) {
                connected.set_value();
                return true;
            },
            [&](const char* data, std::size_t length) {
                received.append(data, length);
                return true;
            });
    });
    connected.get_future().wait();
    during();
    end();
    reader.join();
    return received;
}

struct TestHostProcess {
    std::optional<platform::Process> process;
    std::optional<platform::LineReader> out;  // what it prints after its port line
    int port = 0;

    // Runs in `work` with its HOME there, and `env` besides; throws when it does not start or
    // name its port.
    TestHostProcess(const std::filesystem::path& data, const std::filesystem::path& endpoints,
                    const std::filesystem::path& work,
                    const std::vector<std::pair<std::string, std::string>>& env = {})
        : TestHostProcess([&] {
              platform::Command command;
              command.program = KELO_TESTHOST_PATH;
              command.args = {"--data-dir", data.string(), "--port", "0", "--endpoints", endpoints.string()};
              command.working_dir = work;
              command.set_env("HOME", (work / "home").string()).unset_env("XDG_CONFIG_HOME");
              for (const auto& [name, value] : env) command.set_env(name, value);
              return command;
          }()) {}

    // The test host as `command` starts it (directly or through another program).
    explicit TestHostProcess(platform::Command command) {
        command.stdout_mode = platform::Stdio::pipe;
        auto spawned = platform::spawn(command);
        if (!spawned) throw std::runtime_error(spawned.error());
        process.emplace(std::move(*spawned));
        out.emplace(process->take_stdout());
        constexpr std::string_view prefix = "listening on 127.0.0.1:";
        const auto first = out->next_line();
        if (!first || !first->starts_with(prefix)) throw std::runtime_error("no port line");
        port = std::stoi(first->substr(prefix.size()));
    }

    // The command's whole answer: `ok` with `value` or `error` ("no answer" when none came).
    Json answer(const std::string& command, const Json& args = Json::object()) const {
        httplib::Client client("127.0.0.1", port);
        auto response = client.Post(("/ipc/" + command).c_str(), args.dump(), "application/json");
        if (!response) return Json{{"ok", false}, {"error", "no answer"}};
        return Json::parse(response->body);
    }
};

}  // namespace kelo::app
