#include "shell/updater/restart.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/os_error.h"
#include "platform/executable_path.h"

namespace kelo::shell::updater {

namespace fs = std::filesystem;

void close_descriptors_on_exec() {
    std::vector<int> open_fds;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && fd > 2 && fd != own) open_fds.push_back(static_cast<int>(fd));
        }
        ::closedir(dir);
    } else {
        const long limit = ::sysconf(_SC_OPEN_MAX);
        for (long fd = 3; fd < (limit > 0 ? limit : 1024); ++fd) open_fds.push_back(static_cast<int>(fd));
    }
    for (const int fd : open_fds) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

Result<fs::path> real_executable_path() {
    auto path = platform::executable_path();
    if (!path) return fail(path.error());
    std::error_code ec;
    auto real = fs::canonical(*path, ec);
    if (ec) return fail(os_error_text(ec));
    return real;
}

Result<void> exec_program(const fs::path& program, const std::vector<std::string>& args) {
    std::vector<std::string> owned;
    owned.reserve(args.size() + 1);
    owned.push_back(program.string());
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : owned) argv.push_back(arg.data());
    argv.push_back(nullptr);
    close_descriptors_on_exec();
    ::execv(program.c_str(), argv.data());
    return fail("Kelo Launcher could not restart itself: " + os_error_text(errno));
}

}  // namespace kelo::shell::updater
