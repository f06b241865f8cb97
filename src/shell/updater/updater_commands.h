// The updater's bridge commands, "plugin:updater|check" and
// "plugin:updater|download_and_install", run one after another on a worker thread of their
// own. A check answers null or an update handle {rid, version, currentVersion}; the
// download takes {rid, onEvent} and sends Started, Progress and Finished to the page's
// channel `onEvent` before it answers.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "shell/command_handler.h"
#include "shell/serial_worker.h"
#include "shell/updater/updater.h"

namespace kelo::shell::updater {

// Sends one message to a channel of the page; may be called from any thread.
using ChannelSend = std::function<void(long channel, const Json& message)>;

class UpdaterCommands {
public:
    UpdaterCommands(Result<Updater> updater, ChannelSend send);
    // Stops a running download and waits for the worker.
    ~UpdaterCommands();
    UpdaterCommands(const UpdaterCommands&) = delete;
    UpdaterCommands& operator=(const UpdaterCommands&) = delete;

    static bool handles(std::string_view name);
    void run(const std::string& name, const Json& args, CallReply reply);

private:
    Result<Json> check();
    Result<Json> download_and_install(long rid, long channel);

    Result<Updater> updater_;
    ChannelSend send_;
    std::map<long, UpdateOffer> offers_;  // worker thread only
    long next_rid_ = 1;
    std::atomic<bool> stopping_{false};
    SerialWorker worker_;  // last: goes first, while what its jobs use still exists
};

// The channel message of one download event, as the page reads it.
Json download_event_message(const DownloadEvent& event);

}  // namespace kelo::shell::updater
