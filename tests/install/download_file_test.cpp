/*
 * Runs download_file against a local FixtureServer and checks that a file reaches its target only
 * when the answer is complete, has a success status and passes the hash check, and that every
 * failure in these tests leaves the folder as it was. Each test builds its own server, TempDir and
 * SharedHttpClient, passes shared.get() to download_file with a retry count, then checks the
 * returned result, the folder contents and the server's request count. A hash of exactly 40
 * characters is compared as written; the empty, 39- and 64-character cases are accepted without a
 * check.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "base/digest.h"
#include "install/download_file.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

namespace kelo::install {
namespace {

using namespace std::chrono_literals;
using test::FixtureServer;
using test::Reply;
using test::TempDir;

// 70 KiB, or 71680 bytes, so a drop after 20 KiB still leaves 51200 bytes unsent.
const std::string kBody(70 * 1024, 'j');

// The cast to unsigned char keeps std::toupper defined for every byte value; the result builds the
// upper-case hash case.
std::string upper_cased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A full 200 answer of kBody whose connection the fixture server closes after the given number of
// bytes.
Reply dropped_after(std::size_t bytes) {
    Reply reply = Reply::text(kBody);
    reply.drop_after_bytes = bytes;
    return reply;
}

// Lists files and folders below the folder as sorted relative paths, so a leftover temporary file
// or folder makes the comparison fail.
std::vector<std::string> files_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// requests is how many times the route must have been requested once download_file returns,
// retries included.
struct DownloadCase {
    std::string name;
    Reply reply;
    std::string sha1;
    std::size_t requests;
    // The expected failure, made from the requested URL and the target path; empty: success.
    std::function<std::string(const std::string& url, const std::string& path)> error;
};

// The empty string is how a case marks success.
std::string no_error(const std::string&, const std::string&) { return ""; }
std::string hash_mismatch(const std::string&, const std::string& path) {
    return "Failed to download file (hash mismatch): " + path;
}

// With 3 retries, a hash mismatch is fetched 1 + 3 = 4 times, while HTTP errors and a dropped
// connection are fetched once. An upper-case copy of the right hash counts as a mismatch.
TEST(DownloadFile, StoresOnlyACompleteAndCorrectAnswer) {
    const std::string good = sha1_hex(kBody);
    const DownloadCase cases[] = {
        {"hash match", Reply::text(kBody), good, 1, no_error},
        {"hash mismatch", Reply::text(kBody), sha1_hex("other"), 4, hash_mismatch},
        {"upper-case hash", Reply::text(kBody), upper_cased(good), 4, hash_mismatch},
        {"64-character hash", Reply::text(kBody), sha256_hex("other"), 1, no_error},
        {"empty hash", Reply::text(kBody), "", 1, no_error},
        {"39-character hash", Reply::text(kBody), good.substr(1), 1, no_error},
        {"404 page with a hash", Reply::text("<html>not here</html>", 404), good, 1,
         [](const std::string& url, const std::string&) { return "HTTP status 404 for " + url; }},
        {"404 page without a hash", Reply::text("<html>not here</html>", 404), "", 1,
         [](const std::string& url, const std::string&) { return "HTTP status 404 for " + url; }},
        {"server error", Reply::text("busy", 503), "", 1,
         [](const std::string& url, const std::string&) { return "HTTP status 503 for " + url; }},
        {"connection dropped mid-body", dropped_after(20 * 1024), good, 1,
         [](const std::string& url, const std::string&) {
             // The remaining count is 71680 - 20480 = 51200 bytes.
             return "Reading the answer of " + url + " failed: transfer closed with " +
                    std::to_string(kBody.size() - 20 * 1024) + " bytes remaining to read";
         }},
    };
    // A fresh server and folder for each case keep request counts and folder contents from
    // carrying over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureServer server;
        TempDir dir;
        server.route("/lib/a.jar", c.reply);
        const std::string url = server.url("/lib/a.jar");
        const std::string path = (dir / "a.jar").string();
        SharedHttpClient shared;

        auto result = download_file(shared.get(), url, path, c.sha1, 3);

        // The expected text is built only once the server's URL and the target path are known.
        const std::string expected = c.error(url, path);
        if (expected.empty()) {
            ASSERT_TRUE(result.ok()) << result.error();
            EXPECT_EQ(test::read_file(path), kBody);
            // Only the target is left, so no temporary file survives a success.
            EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"a.jar"});
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), expected);
            // On failure nothing is left in the folder: no partial target and no temporary file.
            EXPECT_TRUE(files_in(dir.path()).empty());
        }
        EXPECT_EQ(server.request_count("/lib/a.jar"), c.requests);
    }
}

// Backslashes in the URL are sent as slashes in the request target, as the recorded request shows.
TEST(DownloadFile, RequestsABackslashUrlWithSlashes) {
    FixtureServer server;
    TempDir dir;
    server.route("/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar", Reply::text("jar"));
    SharedHttpClient shared;

    auto result = download_file(shared.get(), server.url("\\org\\lwjgl\\lwjgl\\3.3.1\\lwjgl-3.3.1.jar"),
                                dir / "lwjgl.jar", "", 3);

    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(test::read_file(dir / "lwjgl.jar"), "jar");
    EXPECT_EQ(server.requests().at(0).target, "/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar");
}

// The hash is checked against the body served at the redirect's target.
TEST(DownloadFile, FollowsARedirect) {
    FixtureServer server;
    TempDir dir;
    server.route("/moved", Reply::redirect("/here"));
    server.route("/here", Reply::text("moved body"));
    SharedHttpClient shared;

    ASSERT_TRUE(download_file(shared.get(), server.url("/moved"), dir / "f", sha1_hex("moved body"), 3).ok());
    EXPECT_EQ(test::read_file(dir / "f"), "moved body");
}

// A bound socket that does not listen: connecting to it is refused.
class ClosedPort {
public:
    // Binding with sin_port left at zero lets the system choose a free loopback port, and
    // getsockname then reads which one it chose. Because listen is never called, a connect to that
    // port is refused. Any failing step throws.
    ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot bind a loopback socket");
        port_ = ntohs(address.sin_port);
    }
    // Closing the socket gives the port back when the test ends.
    ~ClosedPort() { ::close(fd_); }
    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

private:
    int fd_;
    int port_ = 0;
};

// Only the prefix is checked, since the text after it comes from the transport layer.
TEST(DownloadFile, FailsWhenNoAnswerComes) {
    ClosedPort closed;
    TempDir dir;
    SharedHttpClient shared;

    auto result = download_file(shared.get(), closed.url("/f"), dir / "f", sha1_hex("x"), 3);

    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().starts_with("Request to " + closed.url("/f") + " failed: ")) << result.error();
    EXPECT_TRUE(files_in(dir.path()).empty());
}

// The request is made before the write fails (one request), the error carries the system's text,
// and the missing folder is not created.
TEST(DownloadFile, FailsIntoAMissingFolderAfterTheRequest) {
    FixtureServer server;
    TempDir dir;
    server.route("/f", Reply::text("body"));
    const std::string path = (dir / "missing" / "f").string();
    SharedHttpClient shared;

    auto result = download_file(shared.get(), server.url("/f"), path, "", 3);

    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Cannot write " + path + ": No such file or directory");
    EXPECT_EQ(server.request_count("/f"), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// With no retries, a wrong hash leaves the old file in place. A later download with no hash
// replaces it, with no temporary file left beside it.
TEST(DownloadFile, AFailureLeavesTheFileThatWasThere) {
    FixtureServer server;
    TempDir dir;
    server.route("/f", Reply::text("new body"));
    test::write_file(dir / "f", "old body");
    SharedHttpClient shared;

    EXPECT_FALSE(download_file(shared.get(), server.url("/f"), dir / "f", sha1_hex("x"), 0).ok());
    EXPECT_EQ(test::read_file(dir / "f"), "old body");
    ASSERT_TRUE(download_file(shared.get(), server.url("/f"), dir / "f", "", 0).ok());
    EXPECT_EQ(test::read_file(dir / "f"), "new body");
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"f"});
}

// The server sends 1000 bytes and then waits until released. Since that is under the
// 1024-bytes-per-second limit for one second, the client aborts after one request without
// retrying, and release_stalls afterwards lets the server's stalled handler finish.
TEST(DownloadFile, AbortsAStalledAnswer) {
    FixtureServer server;
    TempDir dir;
    Reply stalled = Reply::text(kBody);
    stalled.stall_after_bytes = 1000;
    stalled.stall_in_body = test::stall_until_released();
    server.route("/stalled", stalled);
    net::ClientSettings settings = shared_client_settings();
    settings.low_speed = net::LowSpeedLimit{1024, 1s};
    SharedHttpClient shared(settings);

    auto result = download_file(shared.get(), server.url("/stalled"), dir / "f", "", 3);
    server.release_stalls();

    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(
        result.error().starts_with("Reading the answer of " + server.url("/stalled") + " failed: Operation too slow"))
        << result.error();
    EXPECT_EQ(server.request_count("/stalled"), 1u);
    EXPECT_TRUE(files_in(dir.path()).empty());
}

}  // namespace
}  // namespace kelo::install
