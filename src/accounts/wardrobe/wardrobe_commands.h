// The wardrobe commands: listing, adding a skin (the oldest go beyond three), removing one.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "accounts/accounts.h"
#include "accounts/wardrobe/wardrobe.h"
#include "base/result.h"

namespace kelo::accounts {

Result<std::vector<WardrobeSkin>> get_wardrobe(Accounts& accounts);

// The new skin: a random id, the bytes as a PNG data address. Bytes that are no skin the game
// takes (`check_skin_png`) are refused with its text, and the wardrobe is left as it was.
Result<WardrobeSkin> add_skin_to_wardrobe(Accounts& accounts, const std::vector<std::uint8_t>& file_bytes,
                                          std::string_view name, bool slim, std::string_view profile_id);

// Removes the first skin with the id; an unknown id writes nothing.
Result<void> remove_skin_from_wardrobe(Accounts& accounts, std::string_view id);

}  // namespace kelo::accounts
