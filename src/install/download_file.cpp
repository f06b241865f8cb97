/*
 * Packs the arguments into one request for the client's download service and returns that
 * service's result unchanged.
 */
#include "install/download_file.h"

namespace kelo::install {

Result<void> download_file(const InstallClient& client, std::string_view url, const std::filesystem::path& path,
                           std::string_view sha1, unsigned retries) {
    return client.downloads.download({std::string(url), path, std::string(sha1), retries});
}

}  // namespace kelo::install
