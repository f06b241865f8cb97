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
using core::param;
using core::Run;

Json wardrobe_json(const std::vector<WardrobeSkin>& skins) {
    Json list = Json::array();
    for (const auto& skin : skins) list.push_back(serialize_wardrobe_skin(skin));
    return list;
}

Result<Json> profiles_reply(Result<std::vector<Profile>> profiles) {
    if (!profiles) return fail(profiles.error());
    return serialize_profiles(*profiles);
}

}  // namespace

void add_account_commands(core::CommandTable& table, std::shared_ptr<Accounts> accounts) {
    table.add({"get_profiles", Run::inline_, {}, [accounts](CommandCall&) -> Result<Json> {
                   return serialize_profiles(get_profiles(*accounts));
               }});
    table.add({"add_offline_profile", Run::inline_, {param<std::string>("username")},
               [accounts](CommandCall& call) -> Result<Json> {
                   return profiles_reply(add_offline_profile(*accounts, call.args.get<std::string>("username")));
               }});
    table.add({"remove_profile", Run::spawned, {param<std::string>("id")},
               [accounts](CommandCall& call) -> Result<Json> {
                   return profiles_reply(
                       remove_profile(*accounts, call.state, call.app.data_dir, call.args.get<std::string>("id")));
               }});
    table.add({"start_msa_auth", Run::spawned, {}, [accounts](CommandCall&) -> Result<Json> {
                   auto response = start_msa_auth(*accounts);
                   if (!response) return fail(response.error());
                   return device_code_json(*response);
               }});
    table.add({"poll_msa_auth", Run::spawned, {param<std::string>("flowId"), param<std::uint64_t>("interval")},
               [accounts](CommandCall& call) -> Result<Json> {
                   auto profile = poll_msa_auth(*accounts, call.args.get<std::string>("flowId"),
                                                call.args.get<std::uint64_t>("interval"));
                   if (!profile) return fail(profile.error());
                   return serialize_profile(*profile);
               }});
    table.add({"refresh_profile_token", Run::spawned, {param<std::string>("profileId")},
               [accounts](CommandCall& call) -> Result<Json> {
                   KELO_TRY(refresh_profile_token(*accounts, call.args.get<std::string>("profileId")));
                   return Json(nullptr);
               }});
    table.add({"get_wardrobe", Run::inline_, {}, [accounts](CommandCall&) -> Result<Json> {
                   return wardrobe_json(get_wardrobe(*accounts));
               }});
    table.add({"add_skin_to_wardrobe", Run::inline_,
               {param<core::Bytes>("fileBytes"), param<std::string>("name"), param<bool>("slim"),
                param<std::string>("profileId")},
               [accounts](CommandCall& call) -> Result<Json> {
                   auto skin = add_skin_to_wardrobe(*accounts, call.args.get<core::Bytes>("fileBytes"),
                                                    call.args.get<std::string>("name"), call.args.get<bool>("slim"),
                                                    call.args.get<std::string>("profileId"));
                   if (!skin) return fail(skin.error());
                   return serialize_wardrobe_skin(*skin);
               }});
    table.add({"remove_skin_from_wardrobe", Run::inline_, {param<std::string>("id")},
               [accounts](CommandCall& call) -> Result<Json> {
                   KELO_TRY(remove_skin_from_wardrobe(*accounts, call.args.get<std::string>("id")));
                   return Json(nullptr);
               }});
}

}  // namespace kelo::accounts
