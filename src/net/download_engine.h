// The download phase engine: one thread drives every transfer of its phases over one libcurl
// multi handle, so connections to a host are kept and reused across jobs and phases. A phase
// has at most `max_in_flight` transfers at a time (a body being stored counts); each file goes
// through a sibling temporary file and is renamed over its target only when its status is 2xx
// and its hash is right; the hash check and the rename run on a second thread meanwhile.
#pragma once

#include <memory>
#include <thread>
#include <vector>

#include "net/client_settings.h"
#include "net/download_job.h"
#include "net/download_phase.h"

namespace kelo::net {

namespace detail {
struct EngineCore;
}

class DownloadEngine {
public:
    // Every transfer carries the client's settings; a phase runs at most `max_in_flight` at once.
    explicit DownloadEngine(ClientSettings settings = {}, std::size_t max_in_flight = 50);
    // Ends the phases still running (their unfinished jobs fail) and stops the thread.
    ~DownloadEngine();
    DownloadEngine(const DownloadEngine&) = delete;
    DownloadEngine& operator=(const DownloadEngine&) = delete;

    // Starts the jobs; safe to call from any thread.
    DownloadPhase start(std::vector<DownloadJob> jobs, JobDone on_done = {}) const;

    // Starts one job and waits for it.
    Result<void> download(DownloadJob job) const;

    const ClientSettings& settings() const;

private:
    std::shared_ptr<detail::EngineCore> core_;
    std::thread thread_;
};

}  // namespace kelo::net
