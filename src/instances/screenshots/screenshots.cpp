/*
 * Lists screenshots for the list_screenshots command. It looks in the launcher's screenshots
 * folder, tagged "root", and in the screenshots folder of each instance directory, tagged with
 * that directory's name. Regular files with a png, jpg, jpeg or webp extension (in any letter
 * case) and no larger than kScreenshotSizeLimit become candidates. These are sorted newest first
 * by modification time, and the first kScreenshotListLimit that read fully are returned with their
 * bytes as base64 data URLs. Each candidate points into the `sources` vector, which must stay
 * unchanged until the list is built.
 */
#include "instances/screenshots/screenshots.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <system_error>

#include "base/base64.h"
#include "base/utf8.h"
#include "base/whole_file.h"
#include "core/data_layout.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;

struct Source {
    fs::path folder;
    std::string instance_id;
};

struct Candidate {
    fs::path path;
    const Source* source;
    std::uint64_t modified;
    std::uint64_t size;
    std::string_view mime;
};

std::vector<Source> screenshot_sources(const fs::path& data_dir) {
    const core::DataLayout layout(data_dir);
    std::vector<Source> sources{{layout.screenshots(), "root"}};
    std::error_code error;
    fs::directory_iterator listing(layout.instances(), error);
    if (error) return sources;
    // An error during listing ends it, keeping the sources found so far; the root source is always
    // first.
    for (; listing != fs::directory_iterator(); listing.increment(error)) {
        if (error) break;
        std::error_code status_error;
        if (!fs::is_directory(listing->path(), status_error)) continue;
        sources.push_back(
            {core::InstanceLayout(listing->path()).screenshots(), utf8_lossy(listing->path().filename().string())});
    }
    return sources;
}

void add_candidates(const Source& source, std::vector<Candidate>& out) {
    std::error_code error;
    fs::directory_iterator listing(source.folder, error);
    if (error) return;
    for (; listing != fs::directory_iterator(); listing.increment(error)) {
        if (error) break;
        const fs::path& path = listing->path();
        struct stat info {};
        // `stat` follows links, so a link to a regular image file is listed too.
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        auto mime = screenshot_mime_type(path.filename().string());
        if (!mime) continue;
        const auto size = static_cast<std::uint64_t>(info.st_size);
        if (size > kScreenshotSizeLimit) continue;
        // A time before the epoch is stored as 0.
        const std::uint64_t modified = info.st_mtime > 0 ? static_cast<std::uint64_t>(info.st_mtime) : 0;
        out.push_back({path, &source, modified, size, *mime});
    }
}

}  // namespace

std::optional<std::string_view> screenshot_mime_type(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    // A name that starts with its only dot, such as ".png", has no stem and is rejected;
    // "shot.PNG" gives "image/png".
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    std::string extension(file_name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (extension == "png") return "image/png";
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "webp") return "image/webp";
    return std::nullopt;
}

std::vector<ScreenshotInfo> collect_screenshots(const fs::path& data_dir) {
    const std::vector<Source> sources = screenshot_sources(data_dir);
    std::vector<Candidate> candidates;
    for (const auto& source : sources) add_candidates(source, candidates);
    // A stable sort keeps files with the same time in listing order, root folder first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.modified > b.modified; });

    std::vector<ScreenshotInfo> answer;
    for (const auto& candidate : candidates) {
        // Only files read successfully count toward the limit, so a failed read does not take a
        // slot.
        if (answer.size() == kScreenshotListLimit) break;
        // A file that grew past the limit since it was listed is left out as well, unread.
        auto bytes = read_whole_file(candidate.path, {.size_limit = kScreenshotSizeLimit});
        if (!bytes) continue;
        ScreenshotInfo info;
        // The full path serves as the id, so two files with the same name in different folders
        // stay apart.
        info.id = utf8_lossy(candidate.path.string());
        info.instance_id = candidate.source->instance_id;
        info.file_name = utf8_lossy(candidate.path.filename().string());
        info.modified = candidate.modified;
        // For example "data:image/png;base64," followed by the encoded bytes.
        info.data_url = "data:" + std::string(candidate.mime) + ";base64," + base64_encode(*bytes);
        answer.push_back(std::move(info));
    }
    return answer;
}

// Taken by value so that each string can be moved into the JSON.
Json to_json(std::vector<ScreenshotInfo> screenshots) {
    Json list = Json::array();
    for (auto& shot : screenshots) {
        Json element = Json::object();
        element["id"] = std::move(shot.id);
        element["instanceId"] = std::move(shot.instance_id);
        element["fileName"] = std::move(shot.file_name);
        // Seconds since the epoch, from the file's mtime.
        element["modified"] = shot.modified;
        element["dataUrl"] = std::move(shot.data_url);
        list.push_back(std::move(element));
    }
    return list;
}

void add_screenshot_commands(core::CommandTable& table) {
    // Spawned, since every listed file is read and encoded.
    table.add(core::typed_command(
        "list_screenshots", core::Run::spawned,
        [](core::CommandCall& call) -> Result<Json> { return to_json(collect_screenshots(call.app.data_dir)); }));
}

}  // namespace kelo::instances
