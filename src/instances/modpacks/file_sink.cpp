/*
 * Wraps a stdio file opened in binary write mode and turns each failed call into the operating
 * system's error text taken from errno.
 */
#include "instances/modpacks/file_sink.h"

#include <cerrno>

#include "base/os_error.h"

namespace kelo::instances::modpacks {

Result<FileSink> FileSink::create(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return fail(os_error_text(errno));
    return FileSink(file);
}

Result<void> FileSink::write(std::string_view bytes) {
    if (!file_) return fail(os_error_text(EBADF));
    if (bytes.empty()) return success();
    // A short fwrite counts as failure, even if some bytes reached the file.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) return fail(os_error_text(errno));
    return success();
}

Result<void> FileSink::close() {
    if (!file_) return success();
    // The handle is released before fclose, so the deleter never closes it a second time, even
    // when fclose fails.
    std::FILE* file = file_.release();
    if (std::fclose(file) != 0) return fail(os_error_text(errno));
    return success();
}

}  // namespace kelo::instances::modpacks
