#include "archive/entry_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/digest.h"
#include "base/os_error.h"
#include "base/unique_fd.h"

namespace kelo::archive {
namespace {

constexpr std::size_t kBufferSize = 8 * 1024;

Error path_error(const std::filesystem::path& path, int error) {
    return fail(path.string() + ": " + os_error_text(error));
}

}  // namespace

Result<void> create_entry_folders(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return fail(path.string() + ": " + os_error_text(error));
    return success();
}

Result<std::string> copy_entry_to_file(EntryStream& stream, const std::filesystem::path& target) {
    std::error_code ignored;
    if (target.has_parent_path() && !std::filesystem::exists(target.parent_path(), ignored))
        KELO_TRY(create_entry_folders(target.parent_path()));
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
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

}  // namespace kelo::archive
