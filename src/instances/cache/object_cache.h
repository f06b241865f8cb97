// The shared object cache `kelo_objects` in the data folder: one copy of every file that
// download_instance_file fetched, keyed by the SHA-256 of its address, placed into instances
// as a hard link (a copy where linking fails, such as across file systems).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "net/http_client.h"
#include "net/http_message.h"

namespace kelo::instances {

std::filesystem::path object_cache_dir(const std::filesystem::path& data_dir);

// The lower-case hex SHA-256 of the address's bytes, exactly as given.
std::string object_key(std::string_view url);
// kelo_objects/<first two characters of the key>/<key>.
std::filesystem::path object_path(const std::filesystem::path& data_dir, std::string_view url);

// True when the path's metadata can be read, links followed.
bool path_exists(const std::filesystem::path& path);

// Replaces the target by a hard link to the object, or by a copy when linking fails. The copy
// goes through a temporary sibling, so a failed copy leaves no torn target.
Result<void> link_or_copy_file(const std::filesystem::path& object, const std::filesystem::path& target);

// Adds "User-Agent: KeloLauncher/<version>".
net::HttpRequest& with_launcher_user_agent(net::HttpRequest& request);

// An instance file is a content file, at most some hundreds of MiB.
inline constexpr std::uint64_t kInstanceFileLimit = std::uint64_t{1} << 30;

// Places the file at `url` at `instances/<id>/<subpath>`, from the cache when it holds the
// address (no request, a "[DEDUP]" line on standard output), else streamed into the cache first
// (at most `limit`: "The instance file is larger than {size}"). Answers the subpath.
Result<std::string> download_instance_file(const std::filesystem::path& data_dir, const net::HttpClient& client,
                                           const std::string& instance_id, const std::string& url,
                                           const std::string& subpath, std::uint64_t limit = kInstanceFileLimit);

}  // namespace kelo::instances
