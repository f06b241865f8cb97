/*
 * Turns download events into channel messages and runs the two updater commands on the serial
 * worker. check stores the offer under a new rid. download_and_install finds it by that rid and
 * forwards every event to the page's channel. It passes stopping_ as the cancel flag, so the
 * destructor's store ends a running download.
 */
#include "shell/updater/updater_commands.h"

namespace kelo::shell::updater {

Json download_event_message(const DownloadEvent& event) {
    switch (event.kind) {
        case DownloadEvent::Kind::started:
            return Json{
                {"event", "Started"},
                {"data", {{"contentLength", event.content_length ? Json(*event.content_length) : Json(nullptr)}}}};
        case DownloadEvent::Kind::progress:
            return Json{{"event", "Progress"}, {"data", {{"chunkLength", event.chunk_length}}}};
        // Leaving the switch here also turns any other value into a Finished message.
        case DownloadEvent::Kind::finished: break;
    }
    return Json{{"event", "Finished"}};
}

UpdaterCommands::UpdaterCommands(Result<Updater> updater, ChannelSend send)
    : updater_(std::move(updater)), send_(std::move(send)) {}

// A running download stops at its next piece; the worker then joins.
UpdaterCommands::~UpdaterCommands() { stopping_ = true; }

bool UpdaterCommands::handles(std::string_view name) {
    return name == "plugin:updater|check" || name == "plugin:updater|download_and_install";
}

void UpdaterCommands::run(const std::string& name, const Json& args, CallReply reply) {
    if (name == "plugin:updater|check") {
        worker_.post([this, reply = std::move(reply)] { reply(check()); });
        return;
    }
    // Non-object arguments give end() for both, so they fail the check below.
    const auto rid = args.is_object() ? args.find("rid") : args.end();
    const auto channel = args.is_object() ? args.find("onEvent") : args.end();
    if (rid == args.end() || !rid->is_number_integer() || channel == args.end() || !channel->is_number_integer())
        return reply(fail("invalid args `rid` or `onEvent` for command `download_and_install`"));
    // The two numbers are copied into the job because args is only borrowed and may be gone when
    // the worker runs it.
    worker_.post([this, rid = rid->get<long>(), channel = channel->get<long>(), reply = std::move(reply)] {
        reply(download_and_install(rid, channel));
    });
}

Result<Json> UpdaterCommands::check() {
    if (!updater_) return fail(updater_.error());
    auto offer = updater_->check();
    if (!offer) return fail(offer.error());
    if (!*offer) return Json(nullptr);
    const long rid = next_rid_++;
    Json handle{
        {"rid", rid}, {"version", (*offer)->version.text()}, {"currentVersion", updater_->settings().current.text()}};
    // E.g. a first check returns rid 1 and a second rid 2; rid 1 then answers Unknown update
    // handle.
    offers_.clear();  // only the newest handle stays valid
    offers_.emplace(rid, std::move(**offer));
    return handle;
}

Result<Json> UpdaterCommands::download_and_install(long rid, long channel) {
    if (!updater_) return fail(updater_.error());
    const auto offer = offers_.find(rid);
    if (offer == offers_.end()) return fail("Unknown update handle");
    auto installed = updater_->download_and_install(
        offer->second, [&](const DownloadEvent& event) { send_(channel, download_event_message(event)); }, stopping_);
    if (!installed) return fail(installed.error());
    // Erased only on success: after a failed or cancelled download the handle still works for
    // another try.
    offers_.erase(offer);
    return Json(nullptr);
}

}  // namespace kelo::shell::updater
