/*
 * Registers the account commands on the command table. Each command is a lambda holding a shared
 * pointer to the one Accounts object, and it turns the account module's results into JSON replies
 * or failures. Commands that read the profile store pass the store's pending notice to the page as
 * an event before replying, so the notice goes out even when the command itself fails. The
 * sign-in, token-refresh and wardrobe commands forward their arguments, bound by the listed key
 * names, and serialize what comes back.
 */
#include "accounts/account_commands.h"

#include <cstdint>
#include <string>

#include "accounts/microsoft/msa_refresh.h"
#include "accounts/microsoft/msa_sign_in.h"
#include "accounts/profiles/profile_commands.h"
#include "accounts/wardrobe/wardrobe_commands.h"
#include "base/json.h"

namespace kelo::accounts {
namespace {

using core::CommandCall;
using core::Run;
using core::typed_command;
using Text = const std::string&;

// Builds a JSON array in wardrobe order, one serialized skin per entry. An empty wardrobe gives an
// empty array.
Json wardrobe_json(const std::vector<WardrobeSkin>& skins) {
    Json list = Json::array();
    for (const auto& skin : skins) list.push_back(serialize_wardrobe_skin(skin));
    return list;
}

// The store's notice goes to the page once per start, from the first profile command whose
// read found it.
void give_notice(CommandCall& call, Accounts& accounts) {
    // With nothing to tell, no event is sent. This is the usual case after the first notice has
    // been taken.
    auto notice = accounts.profiles().take_notice();
    if (!notice) return;
    // Any kind other than unopenable goes out as the unreadable event. The notice's text is the
    // event's whole payload.
    const bool unopenable = notice->kind == ProfileNotice::Kind::unopenable;
    call.app.events.emit(unopenable ? kProfilesUnopenableEvent : kProfilesUnreadableEvent, Json(notice->text));
}

Result<Json> profiles_reply(CommandCall& call, Accounts& accounts, Result<std::vector<Profile>> profiles) {
    // The notice is given before the result is checked, so a failed read that left a notice still
    // reports it to the page.
    give_notice(call, accounts);
    if (!profiles) return fail(profiles.error());
    return serialize_profiles(*profiles);
}

}  // namespace

void add_account_commands(core::CommandTable& table, std::shared_ptr<Accounts> accounts) {
    // Every command that reads or writes the profile store asks the credential store for its
    // key, which may wait on the desktop's password prompt: none runs on the window's thread.
    // The wardrobe's run inline: they wait on nothing but its lock, kFileLockWait at most.
    table.add(typed_command("get_profiles", Run::spawned, [accounts](CommandCall& call) -> Result<Json> {
        // get_profiles returns a record rather than a bare list, so it cannot go through
        // profiles_reply. The notice is taken only after the read, since the read is what may find
        // it.
        auto read = get_profiles(*accounts);
        give_notice(call, *accounts);
        if (!read) return fail(read.error());
        return serialize_profiles(read->profiles);
    }));
    table.add(typed_command("add_offline_profile", Run::spawned, {"username"},
                            [accounts](CommandCall& call, Text username) -> Result<Json> {
                                return profiles_reply(call, *accounts, add_offline_profile(*accounts, username));
                            }));
    table.add(
        typed_command("remove_profile", Run::spawned, {"id"}, [accounts](CommandCall& call, Text id) -> Result<Json> {
            // Besides the id, removal gets the call's state and the data folder, which the profile
            // module uses when it removes the profile.
            return profiles_reply(call, *accounts, remove_profile(*accounts, call.state, call.app.data_dir, id));
        }));
    table.add(
        typed_command("discard_unreadable_profiles", Run::spawned, [accounts](CommandCall& call) -> Result<Json> {
            // Discarding goes to the store directly, and its result is the list that remains.
            return profiles_reply(call, *accounts, accounts->profiles().discard_unreadable());
        }));
    table.add(typed_command("start_msa_auth", Run::spawned, [accounts](CommandCall&) -> Result<Json> {
        auto response = start_msa_auth(*accounts);
        if (!response) return fail(response.error());
        // The reply carries the device-code fields. The page needs flow_id and interval from it to
        // call poll_msa_auth.
        return device_code_json(*response);
    }));
    table.add(typed_command("poll_msa_auth", Run::spawned, {"flowId", "interval"},
                            [accounts](CommandCall&, Text flow_id, std::uint64_t interval) -> Result<Json> {
                                // Polls with the interval the page passes back. A success replies
                                // with the one signed-in profile, not the whole list.
                                auto profile = poll_msa_auth(*accounts, flow_id, interval);
                                if (!profile) return fail(profile.error());
                                return serialize_profile(*profile);
                            }));
    table.add(typed_command("refresh_profile_token", Run::spawned, {"profileId"},
                            [accounts](CommandCall&, Text profile_id) -> Result<Json> {
                                // KELO_TRY returns a failure unchanged; a success replies with
                                // JSON null.
                                KELO_TRY(refresh_profile_token(*accounts, profile_id));
                                return Json(nullptr);
                            }));
    table.add(typed_command("get_wardrobe", Run::inline_, [accounts](CommandCall&) -> Result<Json> {
        // A failed read returns its failure here; otherwise the whole wardrobe is replied as an
        // array.
        KELO_TRY_ASSIGN(const auto skins, get_wardrobe(*accounts));
        return wardrobe_json(skins);
    }));
    table.add(typed_command("add_skin_to_wardrobe", Run::inline_, {"fileBytes", "name", "slim", "profileId"},
                            [accounts](CommandCall&, const core::Bytes& file_bytes, Text name, bool slim,
                                       Text profile_id) -> Result<Json> {
                                // The reply is the new entry alone, not the whole wardrobe.
                                auto skin = add_skin_to_wardrobe(*accounts, file_bytes, name, slim, profile_id);
                                if (!skin) return fail(skin.error());
                                return serialize_wardrobe_skin(*skin);
                            }));
    table.add(typed_command("remove_skin_from_wardrobe", Run::inline_, {"id"},
                            [accounts](CommandCall&, Text id) -> Result<Json> {
                                // As with a refresh, a failure passes through unchanged and a
                                // success is JSON null.
                                KELO_TRY(remove_skin_from_wardrobe(*accounts, id));
                                return Json(nullptr);
                            }));
}

}  // namespace kelo::accounts
