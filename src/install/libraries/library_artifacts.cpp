/*
 * Turns one `libraries` list into download jobs and merges job lists without duplicates. Each
 * entry's target is the libraries folder plus its maven path. Its URL comes from the entry's
 * artifact, or else is built from a repository base plus that path. Entries whose jar already
 * exists, or whose rules disallow them, give no job.
 */
#include "install/libraries/library_artifacts.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <unordered_set>

#include "base/json.h"
#include "base/json_access.h"
#include "install/libraries/library_rules.h"
#include "install/libraries/maven_path.h"

namespace kelo::install {
namespace {

std::string with_slash(std::string base) {
    // An empty base stays empty, so the URL is then the maven path alone.
    if (!base.empty() && base.back() != '/') base.push_back('/');
    return base;
}

}  // namespace

Result<std::vector<LibraryDownload>> library_artifact_entry(const Json& entries,
                                                            const std::filesystem::path& libraries_dir,
                                                            std::string_view base) {
    std::vector<LibraryDownload> jobs;
    if (!entries.is_array()) return jobs;
    for (const Json& entry : entries) {
        const std::string* name = json_text_member(entry, "name");
        if (!name) continue;
        auto relative = maven_path(*name);
        // A bad name fails the whole list before existence or rules are checked, even for an entry
        // that would otherwise be passed over.
        if (!relative) return fail(relative.error());

        const std::string* own_base = json_text_member(entry, "url");
        const Json* artifact = nullptr;
        if (const Json* downloads = json_member(entry, "downloads"); downloads && downloads->is_object())
            if (const Json* found = json_member(*downloads, "artifact"); found && found->is_object())
                artifact = found;

        std::string url;
        if (const Json* artifact_url = artifact ? json_member(*artifact, "url") : nullptr) {
            // An artifact url that is present but not text drops the entry instead of falling back
            // to the repository; a non-text sha1 below does the same.
            if (!artifact_url->is_string()) continue;
            url = artifact_url->get<std::string>();
        } else {
            url = with_slash(own_base ? *own_base : std::string(base)) + *relative;
        }
        std::string hash;
        if (const Json* sha1 = artifact ? json_member(*artifact, "sha1") : nullptr) {
            if (!sha1->is_string()) continue;
            hash = sha1->get<std::string>();
        }

        std::filesystem::path path = libraries_dir / *relative;
        std::error_code error;
        // exists reports false on an error, so a path that cannot be checked is still queued.
        if (std::filesystem::exists(path, error)) continue;
        if (!library_rules_allow(entry)) continue;
        jobs.push_back({*name, std::move(url), std::move(hash), std::move(path)});
    }
    return jobs;
}

void append_new_jobs(std::vector<LibraryDownload>& jobs, std::vector<LibraryDownload> more) {
    // Every field after its length, so that two jobs meet only when equal.
    const auto key = [](const LibraryDownload& job) {
        std::string text;
        for (const std::string* field : {&job.name, &job.url, &job.hash, &job.path.native()})
            text.append(std::to_string(field->size())).append(":").append(*field);
        return text;
    };
    std::unordered_set<std::string> seen;
    // Jobs already in the list are keyed first, so duplicates within `more` are also dropped after
    // their first copy.
    for (const auto& job : jobs) seen.insert(key(job));
    for (auto& job : more)
        if (seen.insert(key(job)).second) jobs.push_back(std::move(job));
}

const Json& libraries_of(const Json& document) {
    // A static null Json keeps the returned reference valid; library_artifact_entry treats it as
    // an empty list.
    static const Json none;
    if (!document.is_object()) return none;
    const auto found = document.find("libraries");
    return found == document.end() ? none : *found;
}

}  // namespace kelo::install
