// The wardrobe `wardrobe.json`: the three newest saved skins as a pretty JSON array, written
// through a sibling temporary file. A file that does not read is moved aside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/json_record.h"
#include "base/locked_store.h"
#include "base/result.h"
#include "runtime/unix_clock.h"

namespace kelo::accounts {

inline constexpr std::size_t kWardrobeLimit = 3;
// Three skins of 64 × 64 pixels take some tens of KiB; a larger file is not read, and a save
// that would pass this is refused, so that what is saved always reads back.
inline constexpr std::size_t kWardrobeFileLimit = std::size_t{16} << 20;

struct WardrobeSkin {
    std::string id;
    std::string name;
    std::string base64Data;
    bool slim = false;
    std::optional<std::string> profileId;

    bool operator==(const WardrobeSkin&) const = default;
};

void describe_json(JsonRecord<WardrobeSkin>& record);

Json serialize_wardrobe_skin(const WardrobeSkin& skin);

// Keeps the newest `kWardrobeLimit` skins (the last ones).
void trim_wardrobe(std::vector<WardrobeSkin>& skins);

// The list (at most three; a longer file is cut and written back, a failed write ignored);
// empty for a missing file, and for one that does not read or is larger than
// kWardrobeFileLimit, which is then moved aside.
std::vector<WardrobeSkin> load_wardrobe(const std::filesystem::path& path, std::int64_t unix_seconds);

// Fails with "El guardarropa ocuparía más de 16 MiB" for a list whose text passes the limit.
Result<void> save_wardrobe(const std::filesystem::path& path, const std::vector<WardrobeSkin>& skins);

// A change answers whether the list is to be saved.
using WardrobeChange = std::function<Result<bool>(std::vector<WardrobeSkin>&)>;

// A step that cannot have the wardrobe's lock in time fails with this.
inline constexpr std::string_view kWardrobeBusy =
    "Otro Kelo Launcher que usa esta misma carpeta de datos tiene ocupado el guardarropa; inténtalo de nuevo en "
    "unos segundos";

// The wardrobe file with the lock that serialises every load-change-save of it, in this
// process and, through `wardrobe.lock` beside it, in any other over the same folder.
class WardrobeStore {
public:
    WardrobeStore(std::filesystem::path path, runtime::UnixClock clock);
    WardrobeStore(const WardrobeStore&) = delete;
    WardrobeStore& operator=(const WardrobeStore&) = delete;

    // Fails only when the lock is not had in time.
    Result<std::vector<WardrobeSkin>> load();
    Result<void> update(const WardrobeChange& change);

private:
    std::filesystem::path path_;
    runtime::UnixClock clock_;
    LockedStore<std::vector<WardrobeSkin>> store_;
};

}  // namespace kelo::accounts
