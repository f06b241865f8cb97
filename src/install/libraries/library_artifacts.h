// The library jars of one `libraries` list that still have to be downloaded.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"
#include "install/libraries/library_download.h"

namespace kelo::install {

// For each entry in order whose rules allow it and whose jar (under `libraries_dir` at its
// maven path) does not exist: its `downloads.artifact.url` when the document gives one, else
// the repository (`url` of the entry, else `base`, which ends with "/") followed by the maven
// path; the hash is `downloads.artifact.sha1` when present. Entries without a text `name` are
// passed over; an unsafe name fails the list with its message.
// The `libraries` member of a document; an empty value when it has none.
const Json& libraries_of(const Json& document);

Result<std::vector<LibraryDownload>> library_artifact_entry(const Json& entries,
                                                            const std::filesystem::path& libraries_dir,
                                                            std::string_view base);

// Appends the jobs that are not already in `jobs` (all four members compared).
void append_new_jobs(std::vector<LibraryDownload>& jobs, std::vector<LibraryDownload> more);

}  // namespace kelo::install
