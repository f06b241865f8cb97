// Downloads one file to a target path, verifying its SHA-1, through a sibling temporary file
// so that no reader ever sees a partial or wrong file.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "install/shared_http_client.h"

namespace kelo::install {

// Every "\" of the URL is requested as "/". An answer outside 200-299 fails at once; a request
// or body failure fails with its text; a hash mismatch is retried `retries` more times and then
// fails with "Failed to download file (hash mismatch): {path}". The expected hash is compared
// exactly when it has 40 characters (lower-case hex); any other length means no check. The
// target's folder must exist.
Result<void> download_file(const InstallClient& client, std::string_view url, const std::filesystem::path& path,
                           std::string_view sha1, unsigned retries);

}  // namespace kelo::install
