/*
 * Commands over the account's wardrobe store. Each change runs inside WardrobeStore::update, whose
 * callback answers with a boolean whether the changed list is written.
 */
#include "accounts/wardrobe/wardrobe_commands.h"

#include <algorithm>

#include "accounts/wardrobe/skin_png.h"
#include "base/base64.h"
#include "base/uuid.h"

namespace kelo::accounts {

Result<std::vector<WardrobeSkin>> get_wardrobe(Accounts& accounts) { return accounts.wardrobe().load(); }

Result<WardrobeSkin> add_skin_to_wardrobe(Accounts& accounts, const std::vector<std::uint8_t>& file_bytes,
                                          std::string_view name, bool slim, std::string_view profile_id) {
    const std::string_view bytes(reinterpret_cast<const char*>(file_bytes.data()), file_bytes.size());
    // Checked before anything is built or locked, so refused bytes change nothing.
    KELO_TRY(check_skin_png(bytes));
    WardrobeSkin skin;
    skin.id = uuid_hyphenated(uuid_v4());
    skin.name = std::string(name);
    skin.base64Data = "data:image/png;base64," + base64_encode(bytes);
    skin.slim = slim;
    // Set even when the given profile id is empty.
    skin.profileId = std::string(profile_id);
    KELO_TRY(accounts.wardrobe().update([&](std::vector<WardrobeSkin>& skins) -> Result<bool> {
        // Appending and then trimming drops the oldest skin when three are already kept; returning
        // true always saves.
        skins.push_back(skin);
        trim_wardrobe(skins);
        return true;
    }));
    return skin;
}

Result<void> remove_skin_from_wardrobe(Accounts& accounts, std::string_view id) {
    return accounts.wardrobe().update([&](std::vector<WardrobeSkin>& skins) -> Result<bool> {
        auto it = std::find_if(skins.begin(), skins.end(), [&](const WardrobeSkin& s) { return s.id == id; });
        // Returning false leaves the file unwritten.
        if (it == skins.end()) return false;
        skins.erase(it);
        return true;
    });
}

}  // namespace kelo::accounts
