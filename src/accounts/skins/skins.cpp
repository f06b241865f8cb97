/*
 * Refreshes a profile's stored skin from public sources and puts a wardrobe skin on a profile. A
 * Microsoft profile gets its skin from the session server's texture description; any other profile
 * gets it from the skin image endpoint by username. Images are stored as PNG data addresses. Each
 * function reads the list with load, does its network work with no lock held, and then writes
 * through change_profile, which looks the profile up again. A refresh that cannot get an image
 * succeeds and changes nothing; apply_skin instead fails on any failed step.
 */
#include "accounts/skins/skins.h"

#include <algorithm>
#include <optional>

#include "accounts/skins/image_fetch.h"
#include "accounts/skins/profile_change.h"
#include "accounts/skins/texture_description.h"
#include "base/base64.h"
#include "base/json_reader.h"
#include "net/api_error_text.h"
#include "net/url_encoding.h"
#include "service/service_requests.h"

namespace kelo::accounts::skins {
namespace {

constexpr std::string_view kDataAddressPrefix = "data:image/png;base64,";

// The pointer points into `profiles` and stays valid only while that vector is not resized.
Profile* find_profile(std::vector<Profile>& profiles, std::string_view id) {
    auto it = std::find_if(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.id == id; });
    return it == profiles.end() ? nullptr : &*it;
}

struct SkinImage {
    std::string skin_png;
    bool slim = false;
    std::optional<std::string> cape_png;
};

// Any failure on the way to the skin gives no image. A cape that cannot be fetched only leaves
// cape_png empty.
std::optional<SkinImage> microsoft_skin(const Accounts& accounts, const net::HttpClient& client,
                                        const Profile& profile) {
    auto answer =
        client.get(accounts.endpoints().url(net::Endpoint::session_server,
                                            "/session/minecraft/profile/" + net::encode_path_segment(profile.id)),
                   kSessionProfileBody);
    if (!answer || answer->status < 200 || answer->status > 299) return std::nullopt;
    auto textures = read_textures(answer->body);
    if (!textures || !textures->skin_url) return std::nullopt;
    auto skin = fetch_image(client, *textures->skin_url);
    if (!skin) return std::nullopt;
    SkinImage image{png_data_address(*skin), textures->slim, std::nullopt};
    if (textures->cape_url)
        if (auto cape = fetch_image(client, *textures->cape_url)) image.cape_png = png_data_address(*cape);
    return image;
}

// Repeated prefixes are all removed: "data:image/png;base64,data:image/png;base64,AAA" becomes
// "AAA".
std::string_view without_data_address_prefix(std::string_view text) {
    while (text.starts_with(kDataAddressPrefix)) text.remove_prefix(kDataAddressPrefix.size());
    return text;
}

}  // namespace

Result<void> refresh_profile_skin(Accounts& accounts, std::string_view profile_id) {
    KELO_TRY_ASSIGN(auto profiles, accounts.profiles().load());
    const Profile* profile = find_profile(profiles, profile_id);
    if (!profile) return fail(std::string(kProfileNotFound));
    auto client = image_client();
    // A client that cannot be built makes the refresh succeed without changing anything, as does
    // every failed fetch below.
    if (!client) return success();

    if (profile->microsoft) {
        auto image = microsoft_skin(accounts, *client, *profile);
        if (!image) return success();
        return change_profile(accounts, profile_id, [&](Profile& p) {
            p.skinPng = image->skin_png;
            p.slim = image->slim;
            p.capePng = image->cape_png;
        });
    }
    // The username is path-encoded, so a "/" in it stays inside the one segment.
    auto skin = fetch_image(
        *client,
        accounts.endpoints().url(net::Endpoint::skin_images, "/skin/" + net::encode_path_segment(profile->username)));
    if (!skin) return success();
    const std::string skin_png = png_data_address(*skin);
    return change_profile(accounts, profile_id, [&](Profile& p) {
        p.skinPng = skin_png;
        // This source says nothing about the skin model, so slim is set to false.
        p.slim = false;
    });
}

Result<void> apply_skin(Accounts& accounts, std::string_view profile_id, std::string_view skin_id) {
    KELO_TRY_ASSIGN(auto profiles, accounts.profiles().load());
    const Profile* profile = find_profile(profiles, profile_id);
    if (!profile) return fail(std::string(kProfileNotFound));
    KELO_TRY_ASSIGN(auto wardrobe, accounts.wardrobe().load());
    auto skin =
        std::find_if(wardrobe.begin(), wardrobe.end(), [&](const WardrobeSkin& s) { return s.id == skin_id; });
    if (skin == wardrobe.end()) return fail("Skin not found");

    // An offline profile just takes the wardrobe's text and slim flag, with any data-address
    // prefix kept.
    if (!profile->microsoft)
        return change_profile(accounts, profile_id, [&](Profile& p) {
            p.skinPng = skin->base64Data;
            p.slim = skin->slim;
        });
    if (!profile->sessionToken) return fail("La cuenta no tiene sesion de Microsoft. Vuelve a iniciar sesion.");

    // The wardrobe's data may be a data address, so the prefix is stripped before the bytes are
    // decoded for upload.
    auto bytes = base64_decode(without_data_address_prefix(skin->base64Data));
    if (!bytes) return fail(bytes.error());
    auto client = accounts.http_client();
    if (!client) return fail(client.error());

    net::HttpRequest request =
        service::service_request(accounts.endpoints(), service::kSkinUpload, *profile->sessionToken);
    request.form.push_back({"variant", skin->slim ? "slim" : "classic"});
    request.form.push_back({"file", std::move(*bytes), "skin.png", "image/png"});
    auto answer = client->send(request);
    if (!answer) {
        if (answer.error_kind() == net::HttpErrorKind::body) return fail(answer.error());
        return fail("No se pudo subir la skin: " + answer.error());
    }
    if (answer->status < 200 || answer->status > 299)
        return fail(net::api_error_text(static_cast<std::uint16_t>(answer->status), answer->body));
    auto uploaded = read_json<MinecraftProfile>(answer->body);
    if (!uploaded) return fail(uploaded.error());

    const MinecraftSkin* worn = worn_skin(uploaded->skins);
    // A worn skin named in the answer decides the model ("SLIM" means slim); without one, the
    // wardrobe's flag is used.
    const bool slim = worn ? worn->variant == "SLIM" : skin->slim;
    return change_profile(accounts, profile_id, [&](Profile& p) {
        p.slim = slim;
        // An empty cape list in the answer leaves the stored capes as they were.
        if (!uploaded->capes.empty()) p.capes = uploaded->capes;
        // The store keeps the wardrobe's own text, not a new encoding of the uploaded bytes.
        p.skinPng = skin->base64Data;
    });
}

}  // namespace kelo::accounts::skins
