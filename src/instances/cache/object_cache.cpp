/*
 * Keeps one copy of each downloaded instance file under kelo_objects and places it into instances.
 * object_path turns an address into its cache location. download_instance_file checks the instance
 * id and subpath and reuses an existing object through link_or_copy_file. Otherwise it streams the
 * answer into a temporary sibling, commits that over the object only for a 2xx status, and then
 * links the object into the instance.
 */
#include "instances/cache/object_cache.h"

#include <cstdio>
#include <iostream>
#include <system_error>

#include "base/digest.h"
#include "base/made_folder.h"
#include "base/os_error.h"
#include "base/temporary_sibling.h"
#include "core/data_layout.h"
#include "core/http_client_factory.h"
#include "core/identifier.h"
#include "core/import_marker.h"
#include "instances/files/windows_path.h"
#include "net/file_answer.h"
#include "net/status_text.h"

namespace kelo::instances {

namespace fs = std::filesystem;

fs::path object_cache_dir(const fs::path& data_dir) { return core::DataLayout(data_dir).objects(); }

std::string object_key(std::string_view url) { return sha256_hex(url); }

fs::path object_path(const fs::path& data_dir, std::string_view url) {
    const std::string key = object_key(url);
    // For example, a key starting "ab" lands at kelo_objects/ab/<key>, which spreads objects over
    // at most 256 subfolders.
    return object_cache_dir(data_dir) / key.substr(0, 2) / key;
}

bool path_exists(const fs::path& path) {
    std::error_code error;
    // Errors are swallowed: any failure to read the metadata, not only absence, gives false.
    return fs::exists(fs::status(path, error));
}

Result<void> link_or_copy_file(const fs::path& object, const fs::path& target) {
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) return fail(os_error_text(error));
    // A link in place of the old file, made under a temporary name and renamed over it, so
    // the target is never missing nor torn.
    if (auto linked = TemporarySibling::link_to(object, target); linked && linked->commit()) return success();
    // Reached when the link cannot be made or cannot be committed.
    return copy_file_atomically(object, target);
}

net::HttpRequest& with_launcher_user_agent(net::HttpRequest& request) {
    request.headers.push_back({"User-Agent", core::launcher_user_agent()});
    return request;
}

Result<std::string> download_instance_file(const fs::path& data_dir, const net::HttpClient& client,
                                           const std::string& instance_id, const std::string& url,
                                           const std::string& subpath, std::uint64_t limit) {
    KELO_TRY(core::validate_identifier(instance_id));
    if (!is_accepted_subpath(subpath)) return fail("Invalid subpath (directory traversal forbidden)");
    const core::InstanceLayout instance = core::DataLayout(data_dir).instance(instance_id);
    const fs::path target = join_components(instance.root(), parse_windows_path(subpath));
    KELO_TRY(core::refuse_import_marker(instance, target, core::TextLanguage::english));
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) return fail(os_error_text(error));

    const fs::path object = object_path(data_dir, url);
    // If a cached object cannot be placed, the code falls through to a fresh download, which
    // replaces the object.
    if (path_exists(object) && link_or_copy_file(object, target)) {
        std::cout << "[DEDUP] Reused cached instance file from kelo_objects for: " << subpath << "\n" << std::flush;
        return subpath;
    }

    // A failed download leaves no cache folder made for it.
    KELO_TRY_ASSIGN(auto shard, MadeFolder::create(object.parent_path()));
    // Streamed into a temporary sibling of the object, never held whole; renamed over it only
    // for a 2xx answer (other instances may hold links to the old object).
    KELO_TRY_ASSIGN(auto staged, TemporarySibling::create(object));
    net::HttpRequest request;
    request.url = url;
    request.body_limit = {limit, "The instance file"};
    with_launcher_user_agent(request);
    const net::FileAnswer sent = net::send_to_file(client, request, staged);
    const auto& answer = sent.result;
    // A local write failure is reported before the HTTP result, so its text wins even when the
    // request also failed.
    if (!sent.write_error.empty()) return fail(sent.write_error);
    if (!answer) {
        // There are three failure texts: a request error, an over-limit body whose text stands
        // alone, and any other read failure.
        if (answer.error_kind() == net::HttpErrorKind::request)
            return fail("Failed to download file: " + answer.error());
        if (answer.failure().over_limit) return fail(answer.error());
        return fail("Failed to read bytes: " + answer.error());
    }
    if (answer->status < 200 || answer->status > 299)
        return fail("Failed to download file: " + net::status_error_text(answer->status, url));
    KELO_TRY(staged.commit());
    // keep() is called only after the commit, so the shard folder survives only once an object is
    // in it.
    shard.keep();
    // If the link or copy fails here, the new object still stays in the cache for later reuse.
    KELO_TRY(link_or_copy_file(object, target));
    return subpath;
}

}  // namespace kelo::instances
