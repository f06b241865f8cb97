/*
 * Runs downloads on one worker thread driving a libcurl multi handle. DownloadEngine::start wraps
 * a batch of jobs in a PhaseState and queues it in the core's inbox under the mutex, then wakes
 * the poll. Each round of run() takes the inbox, cancels stopped or cancelled phases, drops
 * complete ones and collects finished stores. It then starts jobs up to the per-phase limit,
 * drives transfers, and hands each received body to a store thread for its hash check and rename.
 * Only the inbox and the stop flag are shared with other threads.
 */
#include "net/download_engine.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "net/curl_global.h"
#include "net/download_phase_state.h"
#include "net/download_store_thread.h"
#include "net/download_transfer.h"

namespace kelo::net {
namespace detail {

// Named in `detail`, not in an unnamed namespace: EngineCore is declared in the header, and the
// types of its members must not have internal linkage (-Wsubobject-linkage in a unity batch).
struct CurlMultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiCleanup>;

// One attempt in flight, with the phase and job it belongs to.
struct Attempt {
    // Shared with the PhaseState the caller holds, so the phase lives as long as any of its
    // attempts.
    std::shared_ptr<PhaseState> phase;
    std::size_t index = 0;
    // Further tries allowed after a hash mismatch; each retry starts with one less.
    unsigned retries_left = 0;
    std::unique_ptr<DownloadTransfer> transfer;
};

struct EngineCore {
    // A limit of 0 is raised to 1, so that start_waiting_jobs can still start jobs.
    EngineCore(ClientSettings s, std::size_t most)
        : settings(std::move(s)), max_in_flight(std::max<std::size_t>(most, 1)) {
        ensure_curl_global_init();
        multi.reset(curl_multi_init());
        if (!multi) throw std::runtime_error("curl_multi_init failed");
        // The multi handle's connection cache is sized from max_idle_per_host.
        curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, static_cast<long>(settings.max_idle_per_host));
    }

    // curl_multi_wakeup makes a pending curl_multi_poll in run() return at once, so new phases and
    // stop requests are seen without waiting out the poll's timeout.
    void wake() { curl_multi_wakeup(multi.get()); }

    void submit(std::shared_ptr<PhaseState> phase) {
        {
            std::lock_guard lock(mutex);
            inbox.push_back(std::move(phase));
        }
        wake();
    }

    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake();
    }

    void run();

    const ClientSettings settings;
    const std::size_t max_in_flight;
    CurlMulti multi;

    // Guards only inbox and stopping. The private members below are touched only by the thread
    // running run().
    std::mutex mutex;
    std::vector<std::shared_ptr<PhaseState>> inbox;
    bool stopping = false;

private:
    void take_inbox(bool& stop_now);
    void start_attempt(const std::shared_ptr<PhaseState>& phase, std::size_t index, unsigned retries);
    void start_waiting_jobs();
    void end_attempt(CURL* handle, CURLcode code);
    bool take_stored(bool may_retry);
    void end_stores();
    void cancel_phase(PhaseState& phase);
    void drop_complete_phases();

    std::vector<std::shared_ptr<PhaseState>> active_;
    std::unordered_map<CURL*, Attempt> attempts_;
    // Bodies in, handed to the store thread; each still counts as in flight.
    std::unordered_map<std::uint64_t, Attempt> storing_;
    std::uint64_t next_ticket_ = 0;
    std::optional<DownloadStoreThread> stores_;  // while run() runs; goes before what it stores
};

// The stop flag is read under the same lock as the inbox, so phases queued before stop() are still
// moved into active_ and then cancelled.
void EngineCore::take_inbox(bool& stop_now) {
    std::lock_guard lock(mutex);
    for (auto& phase : inbox) active_.push_back(std::move(phase));
    inbox.clear();
    stop_now = stopping;
}

// Both failure paths give back the slot the caller counted in in_flight and settle the job at
// once. A retry from take_stored reuses the slot it already held.
void EngineCore::start_attempt(const std::shared_ptr<PhaseState>& phase, std::size_t index, unsigned retries) {
    std::unique_ptr<DownloadTransfer> transfer;
    try {
        transfer = std::make_unique<DownloadTransfer>(phase->jobs[index], settings, &phase->leftovers);
    } catch (const std::exception& e) {
        --phase->in_flight;
        phase->settle(index, fail(e.what()));
        return;
    }
    CURL* handle = transfer->handle();
    if (curl_multi_add_handle(multi.get(), handle) != CURLM_OK) {
        --phase->in_flight;
        phase->settle(index, fail("Cannot start the download of " + phase->jobs[index].url));
        return;
    }
    attempts_.emplace(handle, Attempt{phase, index, retries, std::move(transfer)});
}

// The limit applies per phase, not across phases. With a limit of 8 and 20 jobs, 8 start and
// next_job becomes 8, and each slot freed later starts the next job.
void EngineCore::start_waiting_jobs() {
    for (const auto& phase : active_) {
        while (phase->in_flight < max_in_flight && phase->next_job < phase->jobs.size()) {
            const std::size_t index = phase->next_job++;
            ++phase->in_flight;
            start_attempt(phase, index, phase->jobs[index].retries);
        }
    }
}

void EngineCore::end_attempt(CURL* handle, CURLcode code) {
    auto found = attempts_.find(handle);
    // A handle that is no longer in attempts_ is ignored.
    if (found == attempts_.end()) return;
    Attempt attempt = std::move(found->second);
    attempts_.erase(found);
    curl_multi_remove_handle(multi.get(), handle);

    // A transfer that failed keeps no body to store, so it settles at once and frees its slot.
    if (auto received = attempt.transfer->received(code); !received) {
        attempt.transfer.reset();
        --attempt.phase->in_flight;
        attempt.phase->settle(attempt.index, fail(received.error()));
        return;
    }
    // The hash check and the rename go to the store thread.
    const std::uint64_t ticket = next_ticket_++;
    // References are taken before the move: the transfer lives on the heap and the phase is held
    // by its shared_ptr, so both stay where they are once the Attempt moves into storing_.
    DownloadTransfer& transfer = *attempt.transfer;
    const std::atomic<bool>& cancelled = attempt.phase->cancelled;
    storing_.emplace(ticket, std::move(attempt));
    stores_->hand(ticket, transfer, cancelled);
}

// Returns whether any store came back, so that run() refills slots before it polls. When may_retry
// is false, a hash mismatch is reported as cancelled instead of retried.
bool EngineCore::take_stored(bool may_retry) {
    auto stored = stores_->take();
    for (auto& done : stored) {
        auto found = storing_.find(done.ticket);
        if (found == storing_.end()) continue;
        Attempt attempt = std::move(found->second);
        storing_.erase(found);
        attempt.transfer.reset();
        PhaseState& phase = *attempt.phase;
        const DownloadJob& job = phase.jobs[attempt.index];
        auto outcome = std::move(done.outcome);
        if (done.discarded) {
            outcome = fail("Download cancelled: " + download_url(job.url));
        } else if (outcome && *outcome == DownloadTransfer::Outcome::hash_mismatch) {
            // With retries set to 2, the first and second mismatches retry with 1 and then 0 left,
            // and the third mismatch fails, so there are three attempts in all.
            if (attempt.retries_left == 0) {
                outcome = fail("Failed to download file (hash mismatch): " + job.path.string());
            } else if (may_retry && !phase.cancelled) {
                // The retry keeps the slot, so in_flight is not decremented on this path.
                start_attempt(attempt.phase, attempt.index, attempt.retries_left - 1);
                continue;
            } else {
                outcome = fail("Download cancelled: " + download_url(job.url));
            }
        }
        --phase.in_flight;
        // The Outcome carried by a success is dropped here; only success or the error text reaches
        // the phase.
        phase.settle(attempt.index, outcome ? success() : Result<void>(fail(outcome.error())));
    }
    return !stored.empty();
}

// When the engine stops: the stores done are settled as they came out, the others cancelled.
void EngineCore::end_stores() {
    // The store thread is stopped before its results are collected. Finished stores then settle
    // with their own outcomes, and the ones still held settle as cancelled before the thread
    // object is destroyed.
    stores_->stop();
    take_stored(false);
    for (auto& [ticket, attempt] : storing_) {
        attempt.transfer.reset();
        PhaseState& phase = *attempt.phase;
        --phase.in_flight;
        phase.settle(attempt.index, fail("Download cancelled: " + download_url(phase.jobs[attempt.index].url)));
    }
    storing_.clear();
    stores_.reset();
}

void EngineCore::cancel_phase(PhaseState& phase) {
    // cancel_taken makes a second call for the same phase do nothing.
    if (phase.cancel_taken) return;
    phase.cancel_taken = true;
    for (auto it = attempts_.begin(); it != attempts_.end();) {
        if (it->second.phase.get() == &phase) {
            curl_multi_remove_handle(multi.get(), it->first);
            // Erasing the Attempt destroys its DownloadTransfer right after the handle leaves the
            // multi handle.
            it = attempts_.erase(it);  // the writer removes its temporary file
        } else {
            ++it;
        }
    }
    // A body being stored ends when its store comes back, so that no temporary file outlives
    // the phase's end.
    std::vector<bool> storing(phase.jobs.size());
    // in_flight is recounted as the stores still pending for this phase, to match the decrements
    // take_stored will make as each of them returns.
    phase.in_flight = 0;
    for (const auto& [ticket, attempt] : storing_) {
        if (attempt.phase.get() != &phase) continue;
        storing[attempt.index] = true;
        ++phase.in_flight;
    }
    // Setting next_job to the end keeps start_waiting_jobs from starting any more of this phase's
    // jobs.
    phase.next_job = phase.jobs.size();
    std::vector<std::size_t> open;
    {
        std::lock_guard lock(phase.mutex);
        // Results are read under the phase's own mutex. Jobs with a store pending are left open,
        // since they settle when that store returns.
        for (std::size_t i = 0; i < phase.results.size(); ++i)
            if (!phase.results[i] && !storing[i]) open.push_back(i);
    }
    // on_done is cleared before the cancelled jobs are settled.
    phase.on_done = nullptr;
    for (std::size_t i : open) phase.settle(i, fail("Download cancelled: " + download_url(phase.jobs[i].url)));
}

void EngineCore::drop_complete_phases() {
    std::erase_if(active_, [](const auto& phase) { return phase->complete(); });
}

void EngineCore::run() {
    // The store thread's callback wakes the poll, so a finished store is handled without waiting
    // up to a second.
    stores_.emplace([this] { wake(); });
    for (;;) {
        bool stop_now = false;
        take_inbox(stop_now);
        // Cancellation comes before dropping complete phases, so a phase with every job settled by
        // the cancel is dropped in the same round.
        for (const auto& phase : active_)
            if (stop_now || phase->cancelled) cancel_phase(*phase);
        drop_complete_phases();
        if (stop_now) {
            // Phases still in active_ were all cancelled above. Only the pending stores remain,
            // and end_stores settles them before run() returns.
            end_stores();
            return;
        }
        bool ended = take_stored(true);

        start_waiting_jobs();
        int running = 0;
        // The running count is not used; finished transfers are found through
        // curl_multi_info_read.
        curl_multi_perform(multi.get(), &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            end_attempt(message->easy_handle, message->data.result);
            ended = true;
        }
        if (ended) continue;  // fill the freed slots before waiting
        // The poll waits at most 1000 ms, or less when a socket is ready or wake() is called.
        curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    }
}

}  // namespace detail

// The thread owns a copy of the shared_ptr, so the core stays alive for as long as run() runs.
DownloadEngine::DownloadEngine(ClientSettings settings, std::size_t max_in_flight)
    : core_(std::make_shared<detail::EngineCore>(std::move(settings), max_in_flight)),
      thread_([core = core_] { core->run(); }) {}

DownloadEngine::~DownloadEngine() {
    // stop() only sets the flag and wakes the loop. The join then waits for run() to cancel all
    // phases and settle every pending store.
    core_->stop();
    thread_.join();
}

DownloadPhase DownloadEngine::start(std::vector<DownloadJob> jobs, JobDone on_done) const {
    auto state = std::make_shared<detail::PhaseState>();
    state->results.resize(jobs.size());
    state->open = jobs.size();
    state->jobs = std::move(jobs);
    state->on_done = std::move(on_done);
    // A weak_ptr, so a phase that outlives the engine does not keep the core alive, and waking it
    // after the core is gone does nothing.
    state->wake_engine = [weak = std::weak_ptr<detail::EngineCore>(core_)] {
        if (auto core = weak.lock()) core->wake();
    };
    // An empty batch is never queued; its phase starts with no open jobs.
    if (!state->jobs.empty()) core_->submit(state);
    return DownloadPhase(std::move(state));
}

Result<void> DownloadEngine::download(DownloadJob job) const {
    std::vector<DownloadJob> jobs;
    jobs.push_back(std::move(job));
    // Runs a single job as a phase of its own and blocks until it settles.
    return start(std::move(jobs)).wait();
}

const ClientSettings& DownloadEngine::settings() const { return core_->settings; }

}  // namespace kelo::net
