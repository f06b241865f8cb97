/*
 * Checks the single-instance handover. SingleInstanceServer listens on a Unix socket and hands
 * each decoded SecondStart, with its arguments and working directory, to a callback on its own
 * thread. The sender is either the real launcher run as a child or forward_to_running_instance.
 * The tests cover replacing a stale socket file, refusing a second server on a live socket, the
 * peer user check, the message encoding, and the socket path taken from XDG_RUNTIME_DIR.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>

#include "shell/run_program.h"
#include "shell/single_instance.h"
#include "support/temp_dir.h"

namespace kelo::shell {
namespace {

// Collects what the server hands over, on its own thread.
struct Received {
    // Guards starts, which the server thread fills and the test thread reads; changed is signalled
    // after each push.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<SecondStart> starts;

    SingleInstanceServer::Callback callback() {
        // Pushes under the lock and then notifies, so a waiting wait_first sees the new start when
        // it wakes.
        return [this](SecondStart start) {
            std::lock_guard lock(mutex);
            starts.push_back(std::move(start));
            changed.notify_all();
        };
    }
    std::optional<SecondStart> wait_first() {
        std::unique_lock lock(mutex);
        // Waits at most 30 seconds, so a lost handover fails the test instead of hanging it.
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return !starts.empty(); });
        if (starts.empty()) return std::nullopt;
        // Returns a copy of the earliest start; later ones stay in the vector.
        return starts.front();
    }
};

TEST(SingleInstance, ASecondLauncherHandsItsArgumentsToTheFirstAndEnds) {
    test::TempDir runtime;
    test::TempDir cwd;
    // Keeps the runtime folder private to the user, as a real runtime folder is.
    chmod(runtime.path().c_str(), 0700);
    Received received;
    auto server = SingleInstanceServer::listen(runtime / "com.kelo.launcher.sock", received.callback());
    ASSERT_TRUE(server) << server.error();

    // XDG_RUNTIME_DIR points the child at the test's folder, which is where
    // single_instance_socket_path looks, and DISPLAY is empty. The expected args leave out the
    // program path.
    const int status = run_program({KELO_LAUNCHER_PATH, "kelo-launcher://auth?code=42", "--flag"},
                                   {"XDG_RUNTIME_DIR=" + runtime.path().string(), "DISPLAY="}, cwd.path());
    EXPECT_EQ(status, 0);
    auto start = received.wait_first();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->args, (std::vector<std::string>{"kelo-launcher://auth?code=42", "--flag"}));
    // Both sides are made canonical because the temporary path may go through symbolic links.
    EXPECT_EQ(std::filesystem::canonical(start->cwd), std::filesystem::canonical(cwd.path()));
}

TEST(SingleInstance, ForwardingFindsNobodyWithoutAServer) {
    test::TempDir runtime;
    // No listener is not an error: the call succeeds and reports false, meaning nobody was there
    // to forward to.
    auto forwarded = forward_to_running_instance(runtime / "none.sock", {{"a"}, "/"});
    ASSERT_TRUE(forwarded) << forwarded.error();
    EXPECT_FALSE(*forwarded);
}

TEST(SingleInstance, ReplacesAStaleSocketButNotALiveOne) {
    test::TempDir runtime;
    const auto path = runtime / "app.sock";
    {
        // A socket file whose program has ended.
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        // Binding creates the socket file, and closing without listening leaves a file that
        // nothing answers on.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    Received received;
    auto first = SingleInstanceServer::listen(path, received.callback());
    ASSERT_TRUE(first) << first.error();
    // The first server replaced the stale file, but a second listen on the now-live socket fails.
    EXPECT_FALSE(SingleInstanceServer::listen(path, received.callback()));

    auto forwarded = forward_to_running_instance(path, {{"x", "y z"}, "/tmp"});
    ASSERT_TRUE(forwarded) << forwarded.error();
    EXPECT_TRUE(*forwarded);
    auto start = received.wait_first();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->args, (std::vector<std::string>{"x", "y z"}));
    EXPECT_EQ(start->cwd, "/tmp");

    // Destroying the server removes its socket file.
    first->reset();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SingleInstance, RefusesAPeerOfAnotherUser) {
    // Switching to another user id needs root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    test::TempDir runtime;
    // Lets other users reach the folder, so the socket's mode is not what refuses them.
    chmod(runtime.path().c_str(), 0755);
    const auto path = runtime / "app.sock";
    Received received;
    auto server = SingleInstanceServer::listen(path, received.callback());
    ASSERT_TRUE(server) << server.error();
    chmod(path.c_str(), 0666);  // leave the peer check as the only guard

    const std::string message = encode_second_start({{"from-nobody"}, "/"});
    const pid_t child = fork();
    // Child exit codes: 3 if switching user fails, 2 if connect fails, 1 if send fails or no
    // answer comes, 0 if an answer arrives.
    if (child == 0) {
        // Plain system calls only: this is a fork of a threaded process.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(2);
        if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) < 0) _exit(1);
        shutdown(fd, SHUT_WR);
        char answer[4];
        _exit(recv(fd, answer, sizeof answer, 0) > 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);  // connected, then dropped without an answer

    // The server keeps working for its own user after dropping the foreign peer.
    auto own = forward_to_running_instance(path, {{"own"}, "/"});
    ASSERT_TRUE(own) << own.error();
    auto start = received.wait_first();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->args, std::vector<std::string>{"own"});
}

TEST(SecondStartMessage, RoundTripsAndRefusesMalformedText) {
    // Non-ASCII text, a space and quotes test the encoding's escaping.
    const SecondStart start{{"a", "ü \"q\""}, "/home/x"};
    auto decoded = decode_second_start(encode_second_start(start));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->args, start.args);
    EXPECT_EQ(decoded->cwd, start.cwd);
    // Rejected: empty text, an object missing its fields, a non-object, non-string args, a
    // non-string cwd, and truncated JSON.
    for (const char* bad : {"", "{}", "[]", R"({"args":[1],"cwd":"/"})", R"({"args":[],"cwd":3})", "{"})
        EXPECT_FALSE(decode_second_start(bad)) << bad;
}

TEST(SingleInstanceSocketPath, LivesInTheRuntimeFolder) {
    test::TempDir runtime;
    // The variable is set only around the call, so other tests see the environment unchanged.
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    auto path = single_instance_socket_path("com.kelo.launcher");
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, runtime / "com.kelo.launcher.sock");
}

}  // namespace
}  // namespace kelo::shell
