// The real launcher, started under Xvfb in a temporary home, makes itself the desktop's
// handler of both sign-in schemes.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/temp_dir.h"

extern char** environ;

namespace kelo::shell {
namespace {

namespace fs = std::filesystem;

// A child in a process group of its own, ended with the whole group.
class ChildGroup {
public:
    // Builds null-terminated argv and envp arrays that point into the caller's strings; the
    // const_cast only fits posix_spawnp's parameter type, and the strings outlive the call.
    ChildGroup(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        std::vector<char*> args, vars;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env) vars.push_back(const_cast<char*>(e.c_str()));
        vars.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // SETPGROUP with group 0 makes the child lead a new group whose id equals its pid, which
        // is what kill(-pid_) targets later.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        // If the spawn fails, pid_ stays -1, so started() reports false and the destructor signals
        // nothing.
        if (posix_spawnp(&pid_, args[0], nullptr, &attributes, args.data(), vars.data()) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
    }
    ~ChildGroup() {
        if (pid_ <= 0) return;
        // A negative pid signals the whole group, so processes the script started also get
        // SIGTERM; waitpid reaps only the direct child.
        kill(-pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    ChildGroup(const ChildGroup&) = delete;
    ChildGroup& operator=(const ChildGroup&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// A missing file yields an empty string, which the polling loop treats as not yet written.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Standard output of a shell command run with `env` only.
std::string output_of(const std::string& command, const std::vector<std::string>& env) {
    // env -i drops the inherited environment, so the command sees only the listed variables; each
    // one is single-quoted so it passes as one word.
    std::string line = "env -i";
    for (const auto& e : env) line += " '" + e + "'";
    line += " " + command;
    std::FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
    return out;
}

TEST(UrlSchemeRegistration, TheLauncherIsTheDefaultHandlerOfBothSchemes) {
    test::TempDir home;
    const fs::path data = home / "data", config = home / "config", runtime = home / "runtime";
    fs::create_directories(runtime);
    // Mode 0700 is the permission the XDG spec requires of XDG_RUNTIME_DIR.
    chmod(runtime.c_str(), 0700);
    const std::vector<std::string> env = {"HOME=" + home.path().string(), "XDG_DATA_HOME=" + data.string(),
                                          "XDG_CONFIG_HOME=" + config.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                                          "PATH=/usr/bin:/bin"};

    // A link of the program in the home, so that its data folder lies there too.
    const fs::path program = home / "bin" / "kelo-launcher";
    fs::create_directories(program.parent_path());
    std::error_code linked;
    fs::create_hard_link(KELO_LAUNCHER_PATH, program, linked);
    // If the hard link fails, for example across filesystems, the program is copied instead.
    if (linked) fs::copy_file(KELO_LAUNCHER_PATH, program);
    {
        ChildGroup launcher({KELO_TEST_SOURCE_DIR "/tools/xvfb-session.sh", program.string()}, env);
        ASSERT_TRUE(launcher.started());
        // Polls mimeapps.list every 100 ms for up to 120 s; a timeout does not fail here, but the
        // checks after the block catch it.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < limit) {
            const std::string defaults = read_text(config / "mimeapps.list");
            if (defaults.find("x-scheme-handler/kelo-launcher") != std::string::npos &&
                defaults.find("x-scheme-handler/vorn-launcher") != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    const std::string entry = read_text(data / "applications" / "kelo-launcher.desktop");
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/kelo-launcher;x-scheme-handler/vorn-launcher;"),
              std::string::npos)
        << entry;
    // The Exec line quotes the program's path and passes the link as %u, the desktop entry
    // placeholder for a single URL.
    EXPECT_NE(entry.find("Exec=\"" + program.string() + "\" %u"), std::string::npos) << entry;
    // xdg-mime runs in the same temporary environment, so it reads the defaults the launcher wrote
    // under that home.
    for (const char* scheme : {"kelo-launcher", "vorn-launcher"})
        EXPECT_EQ(output_of(std::string("xdg-mime query default x-scheme-handler/") + scheme, env),
                  "kelo-launcher.desktop\n")
            << scheme;
}

}  // namespace
}  // namespace kelo::shell
