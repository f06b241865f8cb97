/*
 * Tests reading a session profile's texture description, refreshing a profile's stored skin and
 * cape images, and applying a wardrobe skin against a fake account and texture service. SkinWorld
 * seeds the profile store and scripts replies by path. ApplyWorld also saves a one-entry wardrobe
 * whose id is skin-1. Successful runs are checked through the stored profile and the recorded
 * requests. Refresh failures still return success but must leave the store file's bytes unchanged,
 * while apply failures return an error text checked by prefix.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts/accounts_harness.h"
#include "accounts/skins/image_fetch.h"
#include "accounts/skins/skins.h"
#include "accounts/skins/texture_description.h"
#include "base/base64.h"
#include "base/json.h"
#include "net/api_error_text.h"
#include "support/temp_dir.h"

namespace kelo::accounts::skins {
namespace {

using test::FakeAccountService;
using test::FakeTextures;
using test::Reply;

// Used both as the profile id and as the last segment of the session-profile path that
// serve_textures scripts, so refresh requests land on the scripted reply.
constexpr std::string_view kMicrosoftId = "0f4e5b1c2d3a49e8b7c6a5f4e3d2c1b0";

// Both images are stored as data addresses and there is one ACTIVE cape. Apply tests check that
// capePng survives unchanged.
Profile skin_owner() {
    Profile p;
    p.id = std::string(kMicrosoftId);
    p.username = "Alex";
    p.microsoft = true;
    p.skinPng = "data:image/png;base64,b2xk";
    p.capePng = "data:image/png;base64,b2xkY2FwZQ==";
    p.sessionToken = "session-token";
    p.capes = {{"old-cape", "ACTIVE", "https://x.invalid/c", std::nullopt, std::nullopt}};
    return p;
}

// No Microsoft flag and no session token, but slim is set and a cape image is stored, so a refresh
// that resets slim or keeps the cape shows up in the store.
Profile offline_player(std::string name) {
    Profile p;
    p.id = "offline-1";
    p.username = std::move(name);
    p.slim = true;
    p.capePng = "data:image/png;base64,Y2FwZQ==";
    return p;
}

// Seeds the store with a copy of the given profiles. stored() throws on a missing id, so a lookup
// of a dropped profile fails loudly.
struct SkinWorld : AccountsHarness {
    explicit SkinWorld(std::vector<Profile> profiles) {
        auto saved = accounts->profiles().update([&](std::vector<Profile>& list) -> Result<void> {
            list = profiles;
            return success();
        });
        if (!saved) throw std::runtime_error(saved.error());
    }
    Profile stored(std::string_view id) {
        const auto profiles = accounts->profiles().load().value();
        for (const auto& p : profiles)
            if (p.id == id) return p;
        throw std::runtime_error("no profile " + std::string(id));
    }
    std::string store_bytes() { return test::read_file(profiles_path()); }
    // Scripts the session profile for kMicrosoftId with a textures property naming the given skin
    // url, model and cape url.
    void serve_textures(const FakeTextures& textures) {
        service.script("/session/minecraft/profile/" + std::string(kMicrosoftId),
                       {Reply::json(test::session_profile_body(std::string(kMicrosoftId), "Alex", textures))});
    }
    // Addresses on the fake service itself, so texture downloads reach scripted paths.
    std::string url(std::string_view path) const { return service.base_url() + std::string(path); }
};

// The form in which a fetched image is expected to be stored: the PNG data prefix followed by
// base64 of the raw bytes.
std::string data_address(std::string_view bytes) { return "data:image/png;base64," + base64_encode(bytes); }

// Only the exact lowercase "slim" selects slim arms; "SLIM", a missing model and "classic" all
// read as classic.
TEST(TextureDescription, OnlyTheExactModelSlimMeansTheSlimArms) {
    struct Case {
        std::optional<std::string> model;
        bool slim;
    };
    const Case cases[] = {{"slim", true}, {"SLIM", false}, {std::nullopt, false}, {"classic", false}};
    for (const auto& c : cases) {
        // The three fields are the skin url, the model and the cape url; no cape url is given
        // here.
        auto textures =
            read_textures(test::session_profile_body("id", "n", {"https://t/skin", c.model, std::nullopt}));
        ASSERT_TRUE(textures) << c.model.value_or("none");
        EXPECT_EQ(textures->slim, c.slim) << c.model.value_or("none");
        EXPECT_EQ(textures->skin_url, "https://t/skin");
        EXPECT_FALSE(textures->cape_url);
    }
}

TEST(TextureDescription, AnythingThatDoesNotDecodeIsNoDescription) {
    // Each body fails at a different step: not JSON, no properties, properties not an array, a
    // value that is not a string, a value that is not base64, and base64 of data that does not
    // parse as a JSON description.
    const std::string cases[] = {
        "not json",
        R"({"id":"x"})",
        R"({"properties":{"name":"textures"}})",
        R"({"properties":[{"name":"textures","value":42}]})",
        R"({"properties":[{"name":"textures","value":"not base64!"}]})",
        R"({"properties":[{"name":"textures","value":")" + base64_encode("\xff\xfe{}") + "\"}]}",
        R"({"properties":[{"name":"textures","value":")" + base64_encode("{not json") + "\"}]}",
    };
    for (const auto& body : cases) EXPECT_FALSE(read_textures(body)) << body;
    // Elements that are not objects or not named "textures" are passed over.
    const Json description = {{"textures", {{"CAPE", {{"url", "https://t/cape"}}}}}};
    // The array holds a bare number, an element named "other", then the textures entry; only the
    // last is read. The description has only a CAPE entry, so no skin url is found.
    const Json body = {
        {"properties", Json::array({7,
                                    {{"name", "other"}, {"value", "x"}},
                                    {{"name", "textures"}, {"value", base64_encode(description.dump())}}})}};
    auto found = read_textures(body.dump());
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->skin_url);
    EXPECT_EQ(found->cape_url, "https://t/cape");
}

// A Microsoft refresh reads the session profile, downloads both images, stores them as data
// addresses, and takes slim from the "slim" model.
TEST(RefreshProfileSkin, StoresTheWornSkinAndCapeOfAMicrosoftProfile) {
    SkinWorld w({skin_owner()});
    w.serve_textures({w.url("/textures/skin"), "slim", w.url("/textures/cape")});
    w.service.script("/textures/skin", {Reply::text(test::fake_png(300, 's'))});
    w.service.script("/textures/cape", {Reply::text(test::fake_png(100, 'c'))});
    ASSERT_TRUE(refresh_profile_skin(*w.accounts, kMicrosoftId));
    auto p = w.stored(kMicrosoftId);
    EXPECT_EQ(p.skinPng, data_address(test::fake_png(300, 's')));
    EXPECT_EQ(p.capePng, data_address(test::fake_png(100, 'c')));
    EXPECT_TRUE(p.slim);
    // None of the requests sends an Authorization or User-Agent header, including the
    // session-profile request.
    for (const auto& request : w.service.requests()) {
        EXPECT_FALSE(request.header("Authorization")) << request.path;
        EXPECT_FALSE(request.header("User-Agent")) << request.path;
    }
}

// In each case the cape is unusable, either absent, 404, cut short, or one byte over
// kMaxImageBytes. The skin is still stored, capePng is cleared, and slim is false because no model
// is given.
TEST(RefreshProfileSkin, ASkinWithoutAWearableCapeClearsTheStoredCape) {
    struct Case {
        std::string_view name;
        bool cape_address;
        Reply cape;
    };
    const Case cases[] = {
        {"no cape address", false, Reply::text("")},
        {"cape 404", true, Reply::text("gone", 404)},
        {"cape cut short", true, FakeAccountService::cut_body(test::fake_png(4000))},
        {"cape over the cap", true, Reply::text(std::string(kMaxImageBytes + 1, 'x'))},
    };
    for (const auto& c : cases) {
        SkinWorld w({skin_owner()});
        w.serve_textures({w.url("/textures/skin"), std::nullopt,
                          c.cape_address ? std::optional(w.url("/textures/cape")) : std::nullopt});
        w.service.script("/textures/skin", {Reply::text(test::fake_png(64))});
        w.service.script("/textures/cape", {c.cape});
        ASSERT_TRUE(refresh_profile_skin(*w.accounts, kMicrosoftId)) << c.name;
        auto p = w.stored(kMicrosoftId);
        EXPECT_EQ(p.skinPng, data_address(test::fake_png(64))) << c.name;
        EXPECT_FALSE(p.capePng) << c.name;
        EXPECT_FALSE(p.slim) << c.name;
    }
}

// Far past the 1 MiB of an image or a session profile: without a length, or declared.
Reply endless_reply(bool chunked) {
    Reply reply = Reply::text("");
    // 256 << 20 is 256 MiB streamed chunked; 64 << 30 is 64 GiB announced as the length.
    reply.generated_bytes = chunked ? std::uint64_t{256} << 20 : std::uint64_t{64} << 30;
    reply.chunked = chunked;
    return reply;
}

// Refresh still reports success when any step fails, but nothing may be written to the store.
TEST(RefreshProfileSkin, AnyFailureOnTheWayLeavesTheStoreUntouched) {
    struct Case {
        std::string_view name;
        Reply profile;
        Reply skin;
        bool skin_elsewhere = false;  // the description names a non-web address
    };
    // "@SKIN@" marks the skin url, which depends on each case's world and is filled in inside the
    // loop.
    const std::string description =
        test::session_profile_body(std::string(kMicrosoftId), "Alex", {"@SKIN@", std::nullopt, std::nullopt});
    const Case cases[] = {
        {"session server 500", Reply::text("down", 500), Reply::text(test::fake_png(64))},
        {"no properties", Reply::json(R"({"id":"x","name":"Alex"})"), Reply::text(test::fake_png(64))},
        {"skin 404", Reply::json(description), Reply::text("gone", 404)},
        {"skin cut short", Reply::json(description), FakeAccountService::cut_body(test::fake_png(4000))},
        {"skin over 1 MiB", Reply::json(description), Reply::text(std::string(kMaxImageBytes + 1, 'x'))},
        {"skin without end", Reply::json(description), endless_reply(true)},
        {"skin of a huge declared length", Reply::json(description), endless_reply(false)},
        {"session profile without end", endless_reply(true), Reply::text(test::fake_png(64))},
        {"skin not a web address", Reply::json(description), Reply::text(test::fake_png(64)), true},
        {"no answer", FakeAccountService::no_answer(), Reply::text(test::fake_png(64))},
    };
    for (const auto& c : cases) {
        SkinWorld w({skin_owner()});
        Reply profile = c.profile;
        // The non-web case names a file address, which must not end up stored as the skin.
        const std::string skin_url = c.skin_elsewhere ? "file:///etc/passwd" : w.url("/textures/skin");
        // Only bodies containing the marker are rebuilt. Other replies, such as the 500, the empty
        // endless reply or no answer, pass through unchanged.
        if (auto at = profile.body.find("@SKIN@"); at != std::string::npos) {
            profile.body =
                test::session_profile_body(std::string(kMicrosoftId), "Alex", {skin_url, std::nullopt, std::nullopt});
        }
        w.service.script("/session/minecraft/profile/" + std::string(kMicrosoftId), {profile});
        w.service.script("/textures/skin", {c.skin});
        const std::string before = w.store_bytes();
        ASSERT_TRUE(refresh_profile_skin(*w.accounts, kMicrosoftId)) << c.name;
        EXPECT_EQ(w.store_bytes(), before) << c.name;
    }
}

// An offline profile's skin is fetched by username from /skin/<name>. The recorded target shows
// the space percent-encoded as %20, while the script is keyed by the plain name. Slim is reset to
// false and the stored cape stays.
TEST(RefreshProfileSkin, AnOfflineProfileAsksThePublicServiceByName) {
    SkinWorld w({offline_player("Steve Two")});
    w.service.script("/skin/Steve Two", {Reply::text(test::fake_png(80))});
    ASSERT_TRUE(refresh_profile_skin(*w.accounts, "offline-1"));
    auto p = w.stored("offline-1");
    EXPECT_EQ(p.skinPng, data_address(test::fake_png(80)));
    EXPECT_FALSE(p.slim);
    EXPECT_EQ(p.capePng, "data:image/png;base64,Y2FwZQ==");
    ASSERT_EQ(w.service.requests().size(), 1u);
    EXPECT_EQ(w.service.requests()[0].target, "/skin/Steve%20Two");

    // A 404 for the name still returns success and leaves the store's bytes unchanged.
    SkinWorld missing({offline_player("Nobody")});
    missing.service.script("/skin/Nobody", {Reply::text("none", 404)});
    const std::string before = missing.store_bytes();
    ASSERT_TRUE(refresh_profile_skin(*missing.accounts, "offline-1"));
    EXPECT_EQ(missing.store_bytes(), before);
}

// The profile lookup fails before any request is made.
TEST(RefreshProfileSkin, AnUnknownProfileIsRefused) {
    SkinWorld w({offline_player("a")});
    auto refreshed = refresh_profile_skin(*w.accounts, "nobody");
    ASSERT_FALSE(refreshed);
    EXPECT_EQ(refreshed.error(), "Profile not found");
    EXPECT_EQ(w.service.request_count(), 0u);
}

// Adds a wardrobe holding one entry with id "skin-1", the given image string and the given slim
// flag.
struct ApplyWorld : SkinWorld {
    explicit ApplyWorld(std::vector<Profile> profiles, std::string base64_data, bool slim = true)
        : SkinWorld(std::move(profiles)) {
        auto saved = save_wardrobe(wardrobe_path(), {{"skin-1", "mine", std::move(base64_data), slim, std::nullopt}});
        if (!saved) throw std::runtime_error(saved.error());
    }
};

// Offline apply copies the wardrobe entry's image string and slim flag into the profile and sends
// no request.
TEST(ApplySkin, AnOfflineProfileTakesTheWardrobeSkinWithoutNetwork) {
    ApplyWorld w({offline_player("Steve")}, "data:image/png;base64,AAAA", true);
    ASSERT_TRUE(apply_skin(*w.accounts, "offline-1", "skin-1"));
    auto p = w.stored("offline-1");
    EXPECT_EQ(p.skinPng, "data:image/png;base64,AAAA");
    EXPECT_TRUE(p.slim);
    EXPECT_EQ(w.service.request_count(), 0u);
}

// Whether the stored string has no prefix, one data prefix or two, the uploaded file part holds
// the raw PNG bytes, while the profile keeps the wardrobe string exactly as stored. The variant
// part comes before the file part and says "slim" because the wardrobe entry is slim.
TEST(ApplySkin, UploadsTheVariantThenTheFileFromMemory) {
    const std::string png = test::fake_png(200);
    struct Case {
        std::string_view name;
        std::string stored;
    };
    const Case cases[] = {
        {"with the prefix", data_address(png)},
        {"without the prefix", base64_encode(png)},
        {"with the prefix twice", "data:image/png;base64," + data_address(png)},
    };
    for (const auto& c : cases) {
        ApplyWorld w({skin_owner()}, c.stored, true);
        test::FakeAccount account;
        account.skins = {{"s1", "ACTIVE", "CLASSIC"}};
        account.capes = {{"c1", "ACTIVE", "Migrator", "Y2FwZQ=="}};
        w.service.script("/auth/microsoft/skin", {Reply::json(test::minecraft_profile_body(account))});
        auto applied = apply_skin(*w.accounts, kMicrosoftId, "skin-1");
        ASSERT_TRUE(applied) << c.name << ": " << applied.error();

        auto requests = w.service.requests();
        ASSERT_EQ(requests.size(), 1u) << c.name;
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].header("Authorization"), "Bearer session-token");
        ASSERT_EQ(requests[0].form_parts.size(), 2u) << c.name;
        EXPECT_EQ(requests[0].form_parts[0].name, "variant");
        EXPECT_EQ(requests[0].form_parts[0].content, "slim");
        EXPECT_EQ(requests[0].form_parts[1].name, "file");
        EXPECT_EQ(requests[0].form_parts[1].filename, "skin.png");
        EXPECT_EQ(requests[0].form_parts[1].content_type, "image/png");
        EXPECT_EQ(requests[0].form_parts[1].content, png) << c.name;

        auto p = w.stored(kMicrosoftId);
        EXPECT_EQ(p.skinPng, c.stored) << c.name;
        EXPECT_FALSE(p.slim) << c.name;  // the answer's worn skin is classic
        // The stored cape list is replaced by the answer's list, here just c1.
        ASSERT_EQ(p.capes.size(), 1u);
        EXPECT_EQ(p.capes[0].id, "c1");
        EXPECT_EQ(p.capePng, "data:image/png;base64,b2xkY2FwZQ==");  // not touched
    }
}

// With no ACTIVE skin and no capes in the answer, slim is not taken from the answer and stays
// true, and the old cape list remains.
TEST(ApplySkin, AnAnswerWithoutCapesOrWornSkinKeepsWhatIsStored) {
    ApplyWorld w({skin_owner()}, data_address("png"), true);
    test::FakeAccount account;
    account.skins = {{"s1", "INACTIVE", "CLASSIC"}};
    w.service.script("/auth/microsoft/skin", {Reply::json(test::minecraft_profile_body(account))});
    ASSERT_TRUE(apply_skin(*w.accounts, kMicrosoftId, "skin-1"));
    auto p = w.stored(kMicrosoftId);
    EXPECT_TRUE(p.slim);
    ASSERT_EQ(p.capes.size(), 1u);
    EXPECT_EQ(p.capes[0].id, "old-cape");
}

TEST(ApplySkin, FailuresAnswerTheirTextsAndLeaveTheStore) {
    Profile no_session = skin_owner();
    no_session.sessionToken.reset();
    struct Case {
        std::string_view name;
        Profile profile;
        std::string stored;
        std::string skin_id;
        Reply answer;
        std::string error_start;
    };
    const Case cases[] = {
        {"unknown skin", skin_owner(), data_address("x"), "skin-2", Reply::text(""), "Skin not found"},
        {"no session", no_session, data_address("x"), "skin-1", Reply::text(""),
         "La cuenta no tiene sesion de Microsoft. Vuelve a iniciar sesion."},
        {"not base64", skin_owner(), "data:image/png;base64,@@@", "skin-1", Reply::text(""), ""},
        {"401", skin_owner(), data_address("x"), "skin-1", Reply::text("expired", 401),
         net::api_error_text(401, "expired")},
        {"no answer", skin_owner(), data_address("x"), "skin-1", FakeAccountService::no_answer(),
         "No se pudo subir la skin: "},
        {"not a profile", skin_owner(), data_address("x"), "skin-1", Reply::json(R"({"id":"x"})"),
         "missing field `name`"},
    };
    for (const auto& c : cases) {
        ApplyWorld w({c.profile}, c.stored);
        w.service.script("/auth/microsoft/skin", {c.answer});
        const std::string before = w.store_bytes();
        auto applied = apply_skin(*w.accounts, kMicrosoftId, c.skin_id);
        ASSERT_FALSE(applied) << c.name;
        EXPECT_TRUE(applied.error().starts_with(c.error_start)) << c.name << ": " << applied.error();
        EXPECT_FALSE(applied.error().empty()) << c.name;
        EXPECT_EQ(w.store_bytes(), before) << c.name;
    }
}

// The wardrobe id contains parent-directory segments. The upload fails for lack of an answer, and
// the test checks that no file named after the id appears in or two levels above the temp
// directory.
TEST(ApplySkin, AnUnsafeWardrobeIdMakesNoFileAnywhere) {
    ApplyWorld w({skin_owner()}, data_address("x"));
    // Saving replaces the wardrobe with this single entry, which is stored without complaint.
    auto saved = save_wardrobe(w.wardrobe_path(), {{"../../escape", "m", data_address("png"), false, std::nullopt}});
    ASSERT_TRUE(saved);
    w.service.script("/auth/microsoft/skin", {FakeAccountService::no_answer()});
    const auto temp = std::filesystem::temp_directory_path();
    EXPECT_FALSE(apply_skin(*w.accounts, kMicrosoftId, "../../escape"));
    EXPECT_FALSE(std::filesystem::exists(temp / "../../escape.png"));
    EXPECT_FALSE(std::filesystem::exists(temp.parent_path().parent_path() / "escape.png"));
}

}  // namespace
}  // namespace kelo::accounts::skins
