/*
 * Registers the skin and cape commands. Each handler captures the shared Accounts pointer, which
 * keeps Accounts alive as long as the table holds the handler. Each handler passes its arguments
 * straight to the matching skins or capes function and turns a failure into the command's failure.
 * On success every handler returns JSON null, except get_account_capes, which returns the
 * serialised cape list.
 */
#include "accounts/skins/skin_commands.h"

#include <optional>
#include <string>

#include "accounts/skins/capes.h"
#include "accounts/skins/skins.h"
#include "base/json.h"

namespace kelo::accounts::skins {

using core::CommandCall;
using core::Run;
using core::typed_command;

void add_skin_commands(core::CommandTable& table, std::shared_ptr<Accounts> accounts) {
    // "profileId" names the one argument passed to the handler as `profile_id`.
    table.add(typed_command("refresh_profile_skin", Run::spawned, {"profileId"},
                            [accounts](CommandCall&, const std::string& profile_id) -> Result<Json> {
                                KELO_TRY(refresh_profile_skin(*accounts, profile_id));
                                return Json(nullptr);
                            }));
    // The two argument names line up in order with `profile_id` and `skin_id`.
    table.add(typed_command(
        "apply_skin", Run::spawned, {"profileId", "skinId"},
        [accounts](CommandCall&, const std::string& profile_id, const std::string& skin_id) -> Result<Json> {
            KELO_TRY(apply_skin(*accounts, profile_id, skin_id));
            return Json(nullptr);
        }));
    table.add(typed_command("get_account_capes", Run::spawned, {"profileId"},
                            [accounts](CommandCall&, const std::string& profile_id) -> Result<Json> {
                                auto capes = get_account_capes(*accounts, profile_id);
                                if (!capes) return fail(capes.error());
                                // The serialised list is the command's answer; it is an empty list
                                // for an offline profile.
                                return serialize_capes(*capes);
                            }));
    // "capeId" arrives as an optional string; with none, set_active_cape takes the worn cape off.
    table.add(typed_command("set_active_cape", Run::spawned, {"profileId", "capeId"},
                            [accounts](CommandCall&, const std::string& profile_id,
                                       const std::optional<std::string>& cape_id) -> Result<Json> {
                                KELO_TRY(set_active_cape(*accounts, profile_id, cape_id));
                                return Json(nullptr);
                            }));
}

}  // namespace kelo::accounts::skins
