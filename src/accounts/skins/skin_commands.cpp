#include "accounts/skins/skin_commands.h"

#include <optional>
#include <string>

#include "accounts/skins/capes.h"
#include "accounts/skins/skins.h"
#include "base/json.h"

namespace kelo::accounts::skins {

using core::CommandCall;
using core::param;
using core::Run;

void add_skin_commands(core::CommandTable& table, std::shared_ptr<Accounts> accounts) {
    table.add({"refresh_profile_skin", Run::spawned, {param<std::string>("profileId")},
               [accounts](CommandCall& call) -> Result<Json> {
                   KELO_TRY(refresh_profile_skin(*accounts, call.args.get<std::string>("profileId")));
                   return Json(nullptr);
               }});
    table.add({"apply_skin", Run::spawned, {param<std::string>("profileId"), param<std::string>("skinId")},
               [accounts](CommandCall& call) -> Result<Json> {
                   KELO_TRY(apply_skin(*accounts, call.args.get<std::string>("profileId"),
                                       call.args.get<std::string>("skinId")));
                   return Json(nullptr);
               }});
    table.add({"get_account_capes", Run::spawned, {param<std::string>("profileId")},
               [accounts](CommandCall& call) -> Result<Json> {
                   auto capes = get_account_capes(*accounts, call.args.get<std::string>("profileId"));
                   if (!capes) return fail(capes.error());
                   return serialize_capes(*capes);
               }});
    table.add({"set_active_cape", Run::spawned,
               {param<std::string>("profileId"), param<std::optional<std::string>>("capeId")},
               [accounts](CommandCall& call) -> Result<Json> {
                   KELO_TRY(set_active_cape(*accounts, call.args.get<std::string>("profileId"),
                                            call.args.get<std::optional<std::string>>("capeId")));
                   return Json(nullptr);
               }});
}

}  // namespace kelo::accounts::skins
