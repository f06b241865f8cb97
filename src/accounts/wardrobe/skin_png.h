// Whether bytes are a skin the game takes: a whole PNG image of 64 × 64 or 64 × 32 pixels.
// The file is read as a decoder would read it (chunks and their checksums, the header, the
// compressed rows and each row's filter), so a file that only starts like a PNG is refused.
#pragma once

#include <string_view>

#include "base/result.h"

namespace kelo::accounts {

// Nothing, or the text that says why the bytes are no skin.
Result<void> check_skin_png(std::string_view bytes);

}  // namespace kelo::accounts
