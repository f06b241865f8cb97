// One running program per user: the first start listens on a Unix socket in the user's
// runtime folder; a later start hands its arguments and working folder over and ends.
// Both sides accept only a peer of the same user.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"

namespace kelo::shell {

struct SecondStart {
    std::vector<std::string> args;
    std::string cwd;
};

// $XDG_RUNTIME_DIR/<identifier>.sock; without that variable, a private folder of the user
// under the temporary folder.
Result<std::filesystem::path> single_instance_socket_path(const std::string& identifier);

// True when a running program took the start over; false when none listens.
Result<bool> forward_to_running_instance(const std::filesystem::path& socket, const SecondStart& start);

class SingleInstanceServer {
public:
    // Runs on the server's own thread.
    using Callback = std::function<void(SecondStart)>;

    static Result<std::unique_ptr<SingleInstanceServer>> listen(const std::filesystem::path& socket,
                                                                Callback callback);
    struct Token {
    private:
        Token() = default;
        friend class SingleInstanceServer;
    };
    SingleInstanceServer(Token, std::filesystem::path socket, int listen_fd, int wake_read, int wake_write,
                         Callback callback);
    ~SingleInstanceServer();
    SingleInstanceServer(const SingleInstanceServer&) = delete;
    SingleInstanceServer& operator=(const SingleInstanceServer&) = delete;

private:
    void serve();
    void answer(int client);

    std::filesystem::path socket_;
    int listen_fd_;
    int wake_read_;
    int wake_write_;
    Callback callback_;
    std::thread thread_;
};

// The start as a message and back; parsing fails on anything malformed.
std::string encode_second_start(const SecondStart& start);
Result<SecondStart> decode_second_start(const std::string& text);

}  // namespace kelo::shell
