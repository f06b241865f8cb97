/*
 * Checks the recording test opener and the GIO-based opener, which opens addresses and folders
 * with the desktop's default handler. Each GIO test builds a private desktop in a temporary folder
 * whose one handler script writes its argument to a file. It then opens something in a forked
 * child whose XDG and bus variables point at that desktop. The child reports a string back, and
 * the parent compares it or reads what the handler received.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/gio_opener.h"
#include "support/forked_child.h"
#include "support/recording_opener.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::platform {
namespace {

namespace fs = std::filesystem;
using Opened = test::RecordingOpener::Opened;

TEST(RecordingOpener, RecordsEveryRequestAndFailsWhenTold) {
    test::RecordingOpener opener;
    // Each request is recorded in order, including the one made after fail_with, which still
    // returns the given error.
    ASSERT_TRUE(opener.open_url("https://example.invalid/page"));
    ASSERT_TRUE(opener.open_path("/data/.kelo"));
    opener.fail_with("no handler");
    auto failed = opener.open_url("mailto:someone@example.invalid");
    ASSERT_THAT(failed, FailsWith("no handler"));
    EXPECT_EQ(opener.opened(), (std::vector<Opened>{
                                   {Opened::Kind::url, "https://example.invalid/page"},
                                   {Opened::Kind::path, "/data/.kelo"},
                                   {Opened::Kind::url, "mailto:someone@example.invalid"},
                               }));
}

// A private desktop: one handler program registered for a test scheme and for folders,
// which writes what it was given into a file.
struct PrivateDesktop {
    test::TempDir dir;
    fs::path received = dir / "received.txt";

    PrivateDesktop() {
        // The script writes to received.tmp and then renames it, so received.txt appears only with
        // its whole content and the poll never reads a half-written file.
        test::write_file(dir / "handler.sh", "#!/bin/sh\nprintf '%s' \"$1\" > '" + (dir / "received.tmp").string() +
                                                 "'\nmv '" + (dir / "received.tmp").string() + "' '" +
                                                 received.string() + "'\n");
        // owner_all makes the script executable for the test user.
        fs::permissions(dir / "handler.sh", fs::perms::owner_all);
        // %u hands the address or file to the script as its one argument, and the MimeType line
        // covers both the test scheme and folders.
        test::write_file(dir / "data/applications/kelo-test-handler.desktop",
                         "[Desktop Entry]\nType=Application\nName=Kelo test handler\n"
                         "Exec=" +
                             (dir / "handler.sh").string() +
                             " %u\n"
                             "MimeType=x-scheme-handler/kelo-test;inode/directory;\n");
        test::write_file(dir / "config/mimeapps.list",
                         "[Default Applications]\n"
                         "x-scheme-handler/kelo-test=kelo-test-handler.desktop\n"
                         "inode/directory=kelo-test-handler.desktop\n");
        fs::create_directories(dir / "empty");
    }

    // GIO reads these once per process, so each use runs in a child of its own.
    void use_in_this_process() const {
        // Points the user data and config folders at the private desktop and the system ones at an
        // empty folder. It also aims the session bus at a socket path that does not exist and
        // removes DISPLAY.
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("XDG_DATA_DIRS", (dir / "empty").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (dir / "empty").c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-kelo-bus", 1);
        unsetenv("DISPLAY");
    }

    // Polls every 10 ms, up to 3000 times, so a run gives up after about 30 seconds.
    std::string wait_for_handler() const {
        // The handler runs detached; this only bounds a broken run.
        for (int i = 0; i < 3000 && !fs::exists(received); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(received) ? test::read_file(received) : "handler never ran";
    }
};

// Turns a result into ok or its error text, so a forked child can report it as a plain string.
std::string outcome(const Result<void>& result) { return result ? "ok" : result.error(); }

TEST(GioOpener, OpensAnAddressWithTheSchemesDefaultHandler) {
    PrivateDesktop desktop;
    // The lambda's string is the child's answer; the handler's receipt and the zombie check also
    // happen inside the child.
    const std::string answer = test::run_in_forked_child([&] {
        desktop.use_in_this_process();
        const std::string opened = outcome(GioOpener().open_url("kelo-test:hello"));
        const std::string received = desktop.wait_for_handler();
        // The handler is not the opener's child, so it can never become the launcher's zombie.
        const bool no_child = ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
        return opened + "|" + received + "|" + (no_child ? "no child" : "child left");
    });
    EXPECT_EQ(answer, "ok|kelo-test:hello|no child");
}

TEST(GioOpener, OpensAFolderAsAFileAddress) {
    PrivateDesktop desktop;
    // A space in the name checks that the whole path reaches the handler as one argument.
    fs::create_directories(desktop.dir / "a folder");
    const std::string answer = test::run_in_forked_child([&] {
        desktop.use_in_this_process();
        return outcome(GioOpener().open_path(desktop.dir / "a folder"));
    });
    ASSERT_EQ(answer, "ok");
    // GIO hands a local file's path, not its address, to the handler.
    EXPECT_EQ(desktop.wait_for_handler(), (desktop.dir / "a folder").string());
}

TEST(GioOpener, FailsWithGiosTextWhenNothingHandlesTheAddress) {
    PrivateDesktop desktop;
    const std::string answer = test::run_in_forked_child([&] {
        desktop.use_in_this_process();
        return outcome(GioOpener().open_url("kelo-unhandled:x"));
    });
    // Only some non-empty error text is required, not its wording.
    EXPECT_NE(answer, "ok");
    EXPECT_FALSE(answer.empty());
}

}  // namespace
}  // namespace kelo::platform
