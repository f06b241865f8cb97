/*
 * Restarts the running program through execv on Linux. close_descriptors_on_exec marks inherited
 * descriptors close-on-exec, real_executable_path resolves the program path, check_restart_program
 * compares a candidate's ELF header with this process's own image, and exec_program builds argv
 * and replaces the process. exec_program does not call check_restart_program itself, and it calls
 * close_descriptors_on_exec just before execv.
 */
#include "shell/updater/restart.h"

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/os_error.h"
#include "platform/executable_path.h"
#include "platform/unique_fd.h"

namespace kelo::shell::updater {

namespace fs = std::filesystem;

// Descriptors are marked rather than closed, so they stay usable until execv succeeds and remain
// open if it fails; standard input, output and error are always left alone.
void close_descriptors_on_exec() {
    std::vector<int> open_fds;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            // "." and ".." parse no digits and are skipped, as is the descriptor of the directory
            // being read, which closedir releases.
            if (end != entry->d_name && *end == '\0' && fd > 2 && fd != own) open_fds.push_back(static_cast<int>(fd));
        }
        ::closedir(dir);
    } else {
        // Without /proc every number from 3 up to the descriptor limit, or up to 1024 when the
        // limit is unknown, is tried.
        const long limit = ::sysconf(_SC_OPEN_MAX);
        for (long fd = 3; fd < (limit > 0 ? limit : 1024); ++fd) open_fds.push_back(static_cast<int>(fd));
    }
    for (const int fd : open_fds) {
        // F_GETFD fails on numbers that are not open, and those are skipped.
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

// canonical resolves symbolic links and relative parts; its error becomes the failure text.
Result<fs::path> real_executable_path() {
    auto path = platform::executable_path();
    if (!path) return fail(path.error());
    std::error_code ec;
    auto real = fs::canonical(*path, ec);
    if (ec) return fail(os_error_text(ec));
    return real;
}

namespace {

// Bytes 16-17 hold e_type and bytes 18-19 e_machine, right after the 16-byte e_ident.
constexpr std::size_t elf_header_bytes = 20;  // e_ident, e_type and e_machine: alike in 32 and 64 bits

// The first bytes of an ELF file, or nothing when the file is shorter or not ELF.
std::optional<std::array<unsigned char, elf_header_bytes>> elf_header(int fd) {
    std::array<unsigned char, elf_header_bytes> header{};
    std::size_t got = 0;
    while (got < header.size()) {
        // pread at explicit offsets leaves the descriptor's file position untouched; EINTR is
        // retried, while end of file or any other error yields nothing.
        const ssize_t n = ::pread(fd, header.data() + got, header.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    if (std::memcmp(header.data(), ELFMAG, SELFMAG) != 0) return std::nullopt;
    return header;
}

std::uint16_t elf_type(const std::array<unsigned char, elf_header_bytes>& header) {
    // e_type is stored in the file's own byte order, so a big-endian file has its high byte at 16;
    // for example ET_DYN in a little-endian file is bytes 03 00 and gives 3.
    const unsigned low = header[EI_DATA] == ELFDATA2MSB ? header[17] : header[16];
    const unsigned high = header[EI_DATA] == ELFDATA2MSB ? header[16] : header[17];
    return static_cast<std::uint16_t>(low | (high << 8));
}

}  // namespace

Result<void> check_restart_program(const fs::path& program) {
    const std::string refused = "Kelo Launcher could not restart itself: " + program.string() + " ";
    platform::UniqueFd fd{::open(program.c_str(), O_RDONLY | O_CLOEXEC)};
    if (!fd) return fail(refused + "cannot be read (" + os_error_text(errno) + ")");
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return fail(refused + "is not a file");
    // access checks the path with the real user and group ids, separately from the descriptor
    // opened above.
    if (::access(program.c_str(), X_OK) != 0)
        return fail(refused + "is not executable (" + os_error_text(errno) + ")");
    const auto header = elf_header(fd.get());
    if (!header) return fail(refused + "is not an ELF program");
    platform::UniqueFd own_fd{::open("/proc/self/exe", O_RDONLY | O_CLOEXEC)};
    const auto own = own_fd ? elf_header(own_fd.get()) : std::nullopt;
    if (!own) return fail("Kelo Launcher could not restart itself: its own program cannot be read");
    const auto same = [&](std::size_t at, std::size_t length) {
        return std::memcmp(header->data() + at, own->data() + at, length) == 0;
    };
    // Class, byte order and the two e_machine bytes are compared raw; that is sound because the
    // byte orders already match at that point.
    if (!same(EI_CLASS, 1) || !same(EI_DATA, 1) || !same(18, 2))
        return fail(refused + "is a program for another machine");
    // Only fixed-address and position-independent executables pass; relocatable objects and core
    // files are refused.
    if (const auto type = elf_type(*header); type != ET_EXEC && type != ET_DYN)
        return fail(refused + "is not an executable program");
    return success();
}

Result<void> exec_program(const fs::path& program, const std::vector<std::string>& args) {
    // argv[0] is the program path; the strings are held in `owned` so the char pointers stay valid
    // until execv.
    std::vector<std::string> owned;
    owned.reserve(args.size() + 1);
    owned.push_back(program.string());
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : owned) argv.push_back(arg.data());
    argv.push_back(nullptr);
    close_descriptors_on_exec();
    ::execv(program.c_str(), argv.data());
    // Only reached when execv fails, so errno still holds its error.
    return fail("Kelo Launcher could not restart itself: " + os_error_text(errno));
}

}  // namespace kelo::shell::updater
