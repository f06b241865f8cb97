// A Java program that runs a game version: a downloaded runtime of the required major, else
// an installed Java of exactly that major, else a fresh download from the Adoptium API into
// the data folder's jre/<major>.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "install/java/java_search.h"
#include "net/client_settings.h"
#include "net/endpoints.h"

namespace kelo::install {

// Told "downloading_java" (0.1) and "extracting_java" (0.5) during a download.
using JavaProgress = std::function<void(std::string_view status, double progress)>;

// A runtime archive is some tens of MiB (a JDK some hundreds).
inline constexpr std::uint64_t kJavaArchiveLimit = std::uint64_t{512} << 20;

struct JavaDownload {
    std::string adoptium_base;  // the service's base URL
    std::string os = "linux";
    std::string architecture;  // "x64" on x86-64
    net::ClientSettings client{};
    std::uint64_t archive_limit = kJavaArchiveLimit;
};

// The Adoptium name of the machine's architecture.
std::string_view adoptium_architecture();

// No user agent and no overall time-out, but a connect that gives up after 30 s and a
// transfer under 1 KiB/s for 60 s aborted, so a stalled download cannot hang a launch.
net::ClientSettings java_download_client_settings();

JavaDownload adoptium_download(std::string adoptium_base);

std::string adoptium_runtime_url(const JavaDownload& download, std::uint32_t major);

// Streams the runtime archive (tar.gz or zip, at most `archive_limit`: "The Java runtime
// archive is larger than {size}") into a temporary file beside jre/<major>, removed when the
// call ends, unpacks it securely into a temporary folder
// beside jre/<major> (this download's own, `TemporaryFolder`) and renames that to jre/<major>
// only when it holds a java program, so a half-unpacked runtime is never used. The result is
// that program's path.
Result<std::string> download_java_runtime(std::uint32_t major, const std::filesystem::path& data_dir,
                                          const JavaDownload& download, const JavaProgress& progress);

// The downloaded runtime is taken unprobed; JAVA_HOME, the system folders' installations and
// the search path's "java" only when their "-version" says exactly the required major.
Result<std::string> ensure_java_runtime(std::string_view version_id, const JavaSearch& search,
                                        const JavaDownload& download, const JavaProgress& progress);

// ensure_java_runtime over the launcher's own environment and the Adoptium endpoint.
Result<std::string> ensure_system_java_runtime(std::string_view version_id, const std::filesystem::path& data_dir,
                                               const net::Endpoints& endpoints, const JavaProgress& progress);

}  // namespace kelo::install
