// Runs a list of library or native downloads as one download phase (at most 50 at a time),
// posting one stage message per finished file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "install/launcher.h"
#include "install/libraries/library_download.h"
#include "install/shared_http_client.h"

namespace kelo::install {

// Every job's folder is created first. Each finished download raises the shared count and
// posts { `stage`, the job's name, total, count }. The first failure in job order is the
// result (the other jobs go on); on success the count of finished downloads.
Result<std::uint64_t> download_libraries(const InstallClient& client, const std::vector<LibraryDownload>& jobs,
                                         const runtime::BroadcastSender<StageProgress>& sender, std::string stage,
                                         std::uint64_t total);

}  // namespace kelo::install
