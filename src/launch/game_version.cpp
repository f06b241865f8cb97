#include "launch/game_version.h"

#include "base/json.h"

namespace kelo::launch {
namespace {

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

// "1.21-pre1", "1.20.5-rc1": the game's own identifiers, not a loader's composite.
bool is_game_prerelease(std::string_view id) {
    const auto dash = id.find('-');
    if (dash == std::string_view::npos || !is_game_release(id.substr(0, dash))) return false;
    const std::string_view suffix = id.substr(dash + 1);
    for (const std::string_view kind : {"pre", "rc"})
        if (suffix.starts_with(kind) && all_digits(suffix.substr(kind.size()))) return true;
    return false;
}

std::string game_release_piece(const std::string& mc_version) {
    if (mc_version.find('-') == std::string::npos || is_game_prerelease(mc_version)) return mc_version;
    std::vector<std::string_view> pieces;
    std::string_view rest = mc_version;
    for (;;) {
        const auto dash = rest.find('-');
        pieces.push_back(rest.substr(0, dash));
        if (dash == std::string_view::npos) break;
        rest.remove_prefix(dash + 1);
    }
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
        if (is_game_release(*it)) return std::string(*it);
    return mc_version;
}

std::optional<std::string> text_member(const Json& document, const char* key) {
    const auto it = document.find(key);
    if (it == document.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::pair<std::string, std::string> split_last_dash(std::string_view rest) {
    const auto dash = rest.rfind('-');
    if (dash == std::string_view::npos) return {"", std::string(rest)};
    return {std::string(rest.substr(0, dash)), std::string(rest.substr(dash + 1))};
}

}  // namespace

GameVersionChoice choose_game_version(std::string_view version_id, const std::vector<Json>& candidates,
                                      std::optional<std::string> (*neoforge_minecraft_version)(std::string_view)) {
    GameVersionChoice choice{std::string(version_id), std::nullopt, std::nullopt};
    for (const Json& document : candidates) {
        if (!document.is_object()) continue;
        if (auto inherits = text_member(document, "inheritsFrom")) choice.mc_version = std::move(*inherits);
        if (!choice.loader) choice.loader = text_member(document, "loader");
        if (!choice.loader_version) choice.loader_version = text_member(document, "loaderVersion");
    }
    choice.mc_version = game_release_piece(choice.mc_version);
    if (!choice.loader) {
        const auto prefixed = [&](std::string_view prefix) { return version_id.starts_with(prefix); };
        if (prefixed("fabric-loader-") || prefixed("forge-")) {
            choice.loader = prefixed("forge-") ? "forge" : "fabric";
            const auto rest = version_id.substr(prefixed("forge-") ? 6 : 14);
            if (rest.find('-') != std::string_view::npos) {
                auto [mc, loader_version] = split_last_dash(rest);
                choice.mc_version = std::move(mc);
                choice.loader_version = std::move(loader_version);
            }
        } else if (prefixed("quilt-loader-")) {
            choice.loader = "quilt";
            choice.loader_version = std::string(version_id.substr(13));
        } else if (prefixed("neoforge-")) {
            choice.loader = "neoforge";
            choice.loader_version = std::string(version_id.substr(9));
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
