/*
 * Tests listing an account's capes and changing the worn one against a fake account service inside
 * an AccountsHarness. Each test seeds the profile store with one profile through CapeWorld,
 * scripts the fake service's replies by path, and calls get_account_capes or set_active_cape. It
 * then checks the result or error text, the requests the service recorded, and what was stored.
 * Failure cases compare the store file's raw bytes before and after, which proves that nothing was
 * rewritten. Errors whose tail comes from the transport or decoder are matched by prefix only.
 */
#include <gtest/gtest.h>

#include "accounts/accounts_harness.h"
#include "accounts/skins/capes.h"
#include "base/json.h"
#include "net/api_error_text.h"
#include "support/temp_dir.h"

namespace kelo::accounts::skins {
namespace {

using test::FakeAccountService;
using test::FakeCape;
using test::Reply;

// A Microsoft profile with a session token, a stored cape image and one ACTIVE cape. Tests compare
// capePng against "old-cape-image" to see whether a command rewrote it.
Profile cape_owner() {
    Profile p;
    p.id = "ms-1";
    p.username = "Alex";
    p.microsoft = true;
    p.sessionToken = "session-token";
    p.capePng = "old-cape-image";
    p.capes = {{"old", "ACTIVE", "https://x.invalid/old", std::nullopt, std::nullopt}};
    return p;
}

// Replaces the whole stored list with exactly this one profile. A failed save throws, so a broken
// harness fails the test instead of running it on the wrong state.
struct CapeWorld : AccountsHarness {
    explicit CapeWorld(Profile profile) {
        auto saved = accounts->profiles().update([&](std::vector<Profile>& list) -> Result<void> {
            list = {std::move(profile)};
            return success();
        });
        if (!saved) throw std::runtime_error(saved.error());
    }
    // Index 0 is valid because the constructor stores a single profile; value() and at() throw if
    // loading fails or the list is empty.
    Profile stored() { return accounts->profiles().load().value().at(0); }
    // Raw file bytes, so any rewrite is caught, even one that stores equal content.
    std::string store_bytes() { return test::read_file(profiles_path()); }
};

test::FakeAccount account_with(std::vector<FakeCape> capes) {
    test::FakeAccount account;
    account.capes = std::move(capes);
    return account;
}

// Projects the ids so that order and membership can be compared without the other cape fields.
std::vector<std::string> cape_ids(const std::vector<MinecraftCape>& capes) {
    std::vector<std::string> out;
    for (const auto& c : capes) out.push_back(c.id);
    return out;
}

// Listing returns the capes and stores them as the profile's list, but leaves the stored cape
// image alone.
TEST(GetAccountCapes, ListsAndKeepsTheAccountsCapes) {
    CapeWorld w(cape_owner());
    w.service.script(
        "/auth/microsoft/capes",
        {Reply::json(test::capes_body(account_with({{"c1", "ACTIVE", "Migrator", "Y2FwZQ=="}, {"c2"}})))});
    auto capes = get_account_capes(*w.accounts, "ms-1");
    ASSERT_TRUE(capes) << capes.error();
    // The second cape is given only an id. It comes back INACTIVE, with a url built from the
    // fake's texture address and the id, and with alias and base64 present as null rather than
    // omitted.
    EXPECT_EQ(serialize_capes(*capes)[1], (Json{{"id", "c2"},
                                                {"state", "INACTIVE"},
                                                {"url", "https://textures.example.invalid/c2"},
                                                {"alias", nullptr},
                                                {"base64", nullptr}}));
    EXPECT_EQ(cape_ids(w.stored().capes), (std::vector<std::string>{"c1", "c2"}));
    EXPECT_EQ(w.stored().capePng, "old-cape-image");
    // The request carries the profile's sessionToken as a bearer token.
    auto request = w.service.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Authorization"), "Bearer session-token");
}

// An offline profile lists no capes and sends no request, but setting a cape is refused with an
// error.
TEST(GetAccountCapes, AnOfflineProfileHasNoneAndAsksNobody) {
    Profile offline;
    offline.id = "off";
    offline.username = "Steve";
    CapeWorld w(offline);
    auto capes = get_account_capes(*w.accounts, "off");
    ASSERT_TRUE(capes);
    EXPECT_TRUE(capes->empty());
    EXPECT_EQ(w.service.request_count(), 0u);
    auto set = set_active_cape(*w.accounts, "off", std::string("c1"));
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), "Capes are only supported on Microsoft accounts");
}

// Each case gives the cape id sent, the cape list the service answers with, and the cape image and
// ids expected in the store afterwards.
TEST(SetActiveCape, StoresTheNewListAndTheWornCapesImage) {
    struct Case {
        std::string_view name;
        std::optional<std::string> cape_id;
        std::vector<FakeCape> answer;
        std::optional<std::string> cape_png;
        std::vector<std::string> stored_ids;
    };
    // "two worn" shows that the first ACTIVE cape's image is kept. "worn without image" and "taken
    // off" clear the old image that cape_owner stored. "empty list" stores an empty list.
    const Case cases[] = {
        {"worn with image", "c1", {{"c1", "ACTIVE", "M", "aW1n"}, {"c2"}}, "aW1n", {"c1", "c2"}},
        {"two worn",
         "c1",
         {{"c1", "ACTIVE", "M", "Zmlyc3Q="}, {"c2", "ACTIVE", "N", "c2Vjb25k"}},
         "Zmlyc3Q=",
         {"c1", "c2"}},
        {"worn without image", "c1", {{"c1", "ACTIVE"}}, std::nullopt, {"c1"}},
        {"taken off", std::nullopt, {{"c1"}}, std::nullopt, {"c1"}},
        {"empty list", std::nullopt, {}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        // A fresh world per case, so no case sees another's stored profile.
        CapeWorld w(cape_owner());
        w.service.script("/auth/microsoft/capes/active",
                         {Reply::json(test::minecraft_profile_body(account_with(c.answer)))});
        auto set = set_active_cape(*w.accounts, "ms-1", c.cape_id);
        ASSERT_TRUE(set) << c.name << ": " << set.error();
        auto request = w.service.requests().at(0);
        // The body is a single cape_id field, which is JSON null when no id is given; "taken off"
        // sends {"cape_id": null}.
        EXPECT_EQ(Json::parse(request.body), (Json{{"cape_id", c.cape_id ? Json(*c.cape_id) : Json(nullptr)}}))
            << c.name;
        EXPECT_EQ(request.header("Content-Type"), "application/json") << c.name;
        EXPECT_EQ(w.stored().capePng, c.cape_png) << c.name;
        EXPECT_EQ(cape_ids(w.stored().capes), c.stored_ids) << c.name;
    }
}

// Far past the capes' 4 MiB: without a length, or declared.
Reply cape_answer_without_end(bool chunked) {
    // 256 << 20 is 268,435,456 bytes streamed chunked; 64 << 30 is 64 GiB announced as the length.
    Reply reply = Reply::json("");
    reply.generated_bytes = chunked ? std::uint64_t{256} << 20 : std::uint64_t{64} << 30;
    reply.chunked = chunked;
    return reply;
}

// Every case runs both commands, expects both to fail with their own text, and expects the store
// bytes to stay the same.
TEST(CapeCommands, FailuresAnswerTheirTextsAndLeaveTheStore) {
    Profile no_session = cape_owner();
    no_session.sessionToken.reset();
    struct Case {
        std::string_view name;
        Profile profile;
        std::string profile_id;
        Reply answer;
        std::string list_error;  // start of get_account_capes's failure
        std::string set_error;   // start of set_active_cape's failure
    };
    // "not the record" shows that the two commands decode differently: listing reports "invalid
    // type" while changing reports "error decoding response body".
    const Case cases[] = {
        {"unknown profile", cape_owner(), "nobody", Reply::text(""), "Profile not found", "Profile not found"},
        {"no session", no_session, "ms-1", Reply::text(""),
         "La cuenta no tiene sesion de Microsoft. Vuelve a iniciar sesion con Microsoft.",
         "La cuenta no tiene sesion de Microsoft. Vuelve a iniciar sesion con Microsoft."},
        {"401", cape_owner(), "ms-1", Reply::text("expired", 401), net::api_error_text(401, "expired"),
         net::api_error_text(401, "expired")},
        {"no answer", cape_owner(), "ms-1", FakeAccountService::no_answer(),
         "No se pudieron cargar las capas: ", "No se pudo cambiar la capa: "},
        {"not the record", cape_owner(), "ms-1", Reply::json(R"({"capes":null})"), "invalid type",
         "error decoding response body"},
        {"an answer without end", cape_owner(), "ms-1", cape_answer_without_end(true),
         "La respuesta de las capas ocupa más de 4 MiB", "La respuesta de las capas ocupa más de 4 MiB"},
        {"a huge declared length", cape_owner(), "ms-1", cape_answer_without_end(false),
         "La respuesta de las capas ocupa más de 4 MiB", "La respuesta de las capas ocupa más de 4 MiB"},
    };
    for (const auto& c : cases) {
        CapeWorld w(c.profile);
        // Both paths get the same reply, so each command meets the case's failure.
        w.service.script("/auth/microsoft/capes", {c.answer});
        w.service.script("/auth/microsoft/capes/active", {c.answer});
        const std::string before = w.store_bytes();
        auto listed = get_account_capes(*w.accounts, c.profile_id);
        ASSERT_FALSE(listed) << c.name;
        // Prefix match, because the "no answer" texts end with the transport's own detail.
        EXPECT_TRUE(listed.error().starts_with(c.list_error)) << c.name << ": " << listed.error();
        auto set = set_active_cape(*w.accounts, c.profile_id, std::string("c1"));
        ASSERT_FALSE(set) << c.name;
        EXPECT_TRUE(set.error().starts_with(c.set_error)) << c.name << ": " << set.error();
        EXPECT_EQ(w.store_bytes(), before) << c.name;
    }
}

TEST(CapeCommands, AFailedAnswerWhoseBodyBreaksOff) {
    CapeWorld w(cape_owner());
    // A 500 reply whose body breaks off partway through the transfer.
    const Reply cut = FakeAccountService::cut_short(Reply::text("internal error", 500));
    w.service.script("/auth/microsoft/capes", {cut});
    w.service.script("/auth/microsoft/capes/active", {cut});
    const std::string before = w.store_bytes();
    // The list reads the body before it looks at the status: the transfer's own text.
    auto listed = get_account_capes(*w.accounts, "ms-1");
    ASSERT_FALSE(listed);
    EXPECT_TRUE(listed.error().starts_with("transfer closed with ")) << listed.error();
    // The change looks at the status first; a body that cannot be read counts as empty.
    auto set = set_active_cape(*w.accounts, "ms-1", std::string("c1"));
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), net::api_error_text(500, ""));
    EXPECT_EQ(w.store_bytes(), before);
}

}  // namespace
}  // namespace kelo::accounts::skins
