/*
 * Works out the game version, mod loader and loader version of a launch. choose_game_version takes
 * the loader and loader version from the first document that names them, and the game version from
 * the last inheritsFrom. It then cuts the game version down to its release piece. Only when no
 * document named a loader does it read the loader from the version identifier's prefix. A loader
 * of vanilla is cleared together with its version.
 */
#include "launch/game_version.h"

#include "base/json.h"

namespace kelo::launch {
namespace {

// Accepts pieces such as "1.21" or "25.1"; "0.16.10" and "fabric" are refused.
bool is_game_release(std::string_view piece) {
    return (piece.size() >= 2 && piece.starts_with("1.")) ||
           (piece.size() > 2 && (piece.starts_with("25.") || piece.starts_with("26.")));
}

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// "pre1", "rc1": the suffix of the game's own pre-release and release-candidate identifiers.
bool is_prerelease_suffix(std::string_view piece) {
    for (const std::string_view kind : {"pre", "rc"})
        if (piece.starts_with(kind) && all_digits(piece.substr(kind.size()))) return true;
    return false;
}

// The last release piece of a dashed identifier, with a pre-release suffix that follows it
// ("1.21-pre1", also inside "fabric-loader-1.21-pre1-0.16.10").
std::string game_release_piece(const std::string& mc_version) {
    if (mc_version.find('-') == std::string::npos) return mc_version;
    std::vector<std::string_view> pieces;
    std::string_view rest = mc_version;
    for (;;) {
        const auto dash = rest.find('-');
        pieces.push_back(rest.substr(0, dash));
        if (dash == std::string_view::npos) break;
        rest.remove_prefix(dash + 1);
    }
    // Scanning from the back, "fabric-loader-1.21-pre1-0.16.10" splits into five pieces. The first
    // release piece met is "1.21", and its follower "pre1" is kept with it, giving "1.21-pre1".
    for (std::size_t i = pieces.size(); i-- > 0;) {
        if (!is_game_release(pieces[i])) continue;
        if (i + 1 < pieces.size() && is_prerelease_suffix(pieces[i + 1]))
            return std::string(pieces[i]) + "-" + std::string(pieces[i + 1]);
        return std::string(pieces[i]);
    }
    // With no release piece, the identifier is returned whole.
    return mc_version;
}

std::optional<std::string> text_member(const Json& document, const char* key) {
    const auto it = document.find(key);
    if (it == document.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Splits at the last dash: "1.21-pre1-47.1" gives "1.21-pre1" and "47.1".
std::pair<std::string, std::string> split_last_dash(std::string_view rest) {
    const auto dash = rest.rfind('-');
    if (dash == std::string_view::npos) return {"", std::string(rest)};
    return {std::string(rest.substr(0, dash)), std::string(rest.substr(dash + 1))};
}

}  // namespace

GameVersionChoice choose_game_version(std::string_view version_id, const std::vector<Json>& candidates,
                                      std::optional<std::string> (*neoforge_minecraft_version)(std::string_view)) {
    GameVersionChoice choice{std::string(version_id), std::nullopt, std::nullopt};
    // inheritsFrom is overwritten by each later document, while loader and loaderVersion keep the
    // first value found.
    for (const Json& document : candidates) {
        if (!document.is_object()) continue;
        if (auto inherits = text_member(document, "inheritsFrom")) choice.mc_version = std::move(*inherits);
        if (!choice.loader) choice.loader = text_member(document, "loader");
        if (!choice.loader_version) choice.loader_version = text_member(document, "loaderVersion");
    }
    // Applied to the version identifier itself when no document named inheritsFrom.
    choice.mc_version = game_release_piece(choice.mc_version);
    if (!choice.loader) {
        const auto prefixed = [&](std::string_view prefix) { return version_id.starts_with(prefix); };
        if (prefixed("fabric-loader-") || prefixed("forge-")) {
            choice.loader = prefixed("forge-") ? "forge" : "fabric";
            // 6 and 14 are the lengths of "forge-" and "fabric-loader-". Without a dash in the
            // rest, the game version and loader version stay as they were.
            const auto rest = version_id.substr(prefixed("forge-") ? 6 : 14);
            if (rest.find('-') != std::string_view::npos) {
                auto [mc, loader_version] = split_last_dash(rest);
                choice.mc_version = std::move(mc);
                choice.loader_version = std::move(loader_version);
            }
        } else if (prefixed("quilt-loader-")) {
            choice.loader = "quilt";
            // The whole rest is the loader version; the game version is left as chosen.
            choice.loader_version = std::string(version_id.substr(13));
        } else if (prefixed("neoforge-")) {
            choice.loader = "neoforge";
            choice.loader_version = std::string(version_id.substr(9));
            // The callback may be null, which leaves the game version unchanged.
            if (neoforge_minecraft_version)
                if (auto mc = neoforge_minecraft_version(*choice.loader_version)) choice.mc_version = std::move(*mc);
        }
    }
    if (choice.loader == "vanilla") {
        choice.loader.reset();
        choice.loader_version.reset();
    }
    return choice;
}

bool needs_loader_lookup(const std::optional<std::string>& loader_version) {
    return !loader_version || loader_version->empty() || *loader_version == "latest" || *loader_version == "0.16.10";
}

}  // namespace kelo::launch
