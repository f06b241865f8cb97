/*
 * Hands a list of library jobs to the shared download queue as one batch and waits for all of it.
 * Finished files are counted in a shared counter, which each completion callback raises and
 * reports.
 */
#include "install/libraries/library_phase.h"

#include <atomic>
#include <memory>

#include "install/document_file.h"
#include "net/download_job.h"

namespace kelo::install {

Result<std::uint64_t> download_libraries(const InstallClient& client, const std::vector<LibraryDownload>& jobs,
                                         const runtime::BroadcastSender<StageProgress>& sender, std::string stage,
                                         std::uint64_t total) {
    std::vector<net::DownloadJob> downloads;
    downloads.reserve(jobs.size());
    for (const auto& job : jobs) {
        if (job.path.has_parent_path()) KELO_TRY(create_folders(job.path.parent_path()));
        // The download list is built in job order, so the index the callback receives picks the
        // same job's name.
        downloads.push_back({job.url, job.path, job.hash, 3});
    }
    std::vector<std::string> names;
    names.reserve(jobs.size());
    for (const auto& job : jobs) names.push_back(job.name);

    // The counter is shared with the callback, so it stays valid for calls that come after this
    // step returns.
    auto finished = std::make_shared<std::atomic<std::uint64_t>>(0);
    // Held only while this step waits: jobs still running after a failure report to no one,
    // and the launch's progress channel closes when the launch ends.
    auto progress = std::make_shared<runtime::BroadcastSender<StageProgress>>(sender);
    auto on_done = [finished, weak = std::weak_ptr(progress), stage = std::move(stage), total,
                    names = std::make_shared<const std::vector<std::string>>(std::move(names))](std::size_t index) {
        const std::uint64_t count = ++*finished;
        if (auto live = weak.lock()) live->send(StageProgress{stage, (*names)[index], total, count});
        return success();
    };
    KELO_TRY(client.downloads.start(std::move(downloads), std::move(on_done)).wait());
    // The value read here is the number of callbacks made so far.
    return finished->load();
}

}  // namespace kelo::install
