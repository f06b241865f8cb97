// Writes a download into a sibling temporary file of its target (".<name>.<tag>.part"), hashes
// it when asked to, and moves it over the target only when asked to; otherwise the
// temporary file is removed. The temporary file is locked while it is written; a commit also
// removes the unlocked ones (left by killed runs) of the same target.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "net/leftover_files.h"

namespace kelo::net {

class DownloadFileWriter {
public:
    // With `leftovers`, killed runs' files are looked up there instead of by a scan per file.
    explicit DownloadFileWriter(std::filesystem::path target, LeftoverFiles* leftovers = nullptr);
    ~DownloadFileWriter();
    DownloadFileWriter(const DownloadFileWriter&) = delete;
    DownloadFileWriter& operator=(const DownloadFileWriter&) = delete;

    // The temporary file is created by the first write (or by commit for an empty body),
    // so a missing folder shows up once the answer is there.
    Result<void> write(std::string_view data);

    // Lower-case hex SHA-1 of everything written so far, read back from the temporary file (so
    // it can run on another thread than the writes, once they are done).
    Result<std::string> sha1_hex() const;

    // Closes the temporary file and renames it over the target.
    Result<void> commit();

    // Removes the temporary file, if any.
    void discard();

    const std::filesystem::path& target() const { return target_; }

private:
    Result<void> open();
    void remove_leftovers() const;

    std::filesystem::path target_;
    std::filesystem::path temp_;
    LeftoverFiles* leftovers_;
    int fd_ = -1;
};

// The hash is checked only when it has exactly 40 characters; case is not folded.
bool sha1_is_checked(std::string_view expected);

}  // namespace kelo::net
