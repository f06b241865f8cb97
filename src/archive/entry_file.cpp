#include "install/entry_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/digest.h"
#include "base/os_error.h"
#include "install/document_file.h"
#include "platform/unique_fd.h"

namespace kelo::install {
namespace {

constexpr std::size_t kBufferSize = 8 * 1024;

Error path_error(const std::filesystem::path& path, int error) {
    return fail(path.string() + ": " + os_error_text(error));
}

}  // namespace

Result<std::string> copy_entry_to_file(archive::EntryStream& stream, const std::filesystem::path& target) {
    if (target.has_parent_path() && !path_exists(target.parent_path()))
        KELO_TRY(create_folders(target.parent_path()));
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    platform::UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd) return path_error(temporary, errno);
    Sha1Hasher hasher;
    char buffer[kBufferSize];
    for (;;) {
        auto got = stream.read_some(buffer, sizeof buffer);
        if (!got) {
            ::unlink(temporary.c_str());
            return fail(got.error());
        }
        if (*got == 0) break;
        hasher.update({buffer, *got});
        for (std::size_t done = 0; done < *got;) {
            const ssize_t n = ::write(fd.get(), buffer + done, *got - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int error = errno;
                ::unlink(temporary.c_str());
                return path_error(target, error);
            }
            done += static_cast<std::size_t>(n);
        }
    }
    if (::close(fd.release()) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return path_error(target, error);
    }
    return hasher.finish_hex();
}

Result<std::string> sha1_of_file(const std::filesystem::path& path) {
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return path_error(path, errno);
    Sha1Hasher hasher;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return path_error(path, errno);
        if (n == 0) break;
        hasher.update({buffer, static_cast<std::size_t>(n)});
    }
    return hasher.finish_hex();
}

}  // namespace kelo::install
