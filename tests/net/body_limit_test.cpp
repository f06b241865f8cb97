// The request's body limit: a declared length above it is refused before a byte of the body
// is read, a body without a length is stopped as soon as it passes it, in memory or into a
// sink, and the process's memory follows the limit, not the answer.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "net/body_limit.h"
#include "net/fetch.h"
#include "net/http_client.h"
#include "support/fixture_server.h"
#include "support/peak_memory.h"

namespace kelo::net {
namespace {

using test::FixtureServer;
using test::Reply;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// Far past every limit below; a client that held it would grow by that much.
constexpr std::uint64_t kEndless = std::uint64_t{640} << 20;
// The growth allowed while a 32 MiB limit is met: the body, its string's growth and the
// sanitizer's quarantine, far below the answer's size.
constexpr std::uint64_t kGrowthLimit = std::uint64_t{256} << 20;

// A reply carrying `bytes` generated body bytes; chunked sends no Content-Length, otherwise the
// length is declared up front.
Reply generated(std::uint64_t bytes, bool chunked) {
    Reply reply = Reply::json("");
    reply.generated_bytes = bytes;
    reply.chunked = chunked;
    return reply;
}

// HttpClient::create returns a result; throwing turns a failed setup into a test error instead of
// going on with no client.
HttpClient limits_client() {
    auto client = HttpClient::create();
    if (!client) throw std::runtime_error(client.error());
    return std::move(*client);
}

enum class Into { memory, sink };

// One row: the reply, the limit, whether the body goes to memory or a sink, the expected outcome,
// and the most body bytes allowed to arrive.
struct LimitCase {
    const char* name;
    Reply reply;
    std::uint64_t limit;
    Into into;
    bool ok;
    std::uint64_t body_at_most;  // bytes that reached the response or the sink
};

TEST(BodyLimit, ABodyPastItsLimitIsRefusedWithItsTextAndOneWithinIsTaken) {
    const std::uint64_t limit = 32 * kMiB;
    // A declared length past the limit is refused with 0 body bytes read, while a body without a
    // length may deliver up to the limit before it is refused. Exactly the limit is accepted
    // either way.
    const LimitCase cases[] = {
        {"endless, no length, in memory", generated(kEndless, true), limit, Into::memory, false, limit},
        {"endless, no length, into a sink", generated(kEndless, true), limit, Into::sink, false, limit},
        {"a huge declared length, in memory", generated(std::uint64_t{64} << 30, false), limit, Into::memory, false,
         0},
        {"a huge declared length, into a sink", generated(std::uint64_t{64} << 30, false), limit, Into::sink, false,
         0},
        {"one byte past, declared", generated(limit + 1, false), limit, Into::memory, false, 0},
        {"one byte past, no length", generated(limit + 1, true), limit, Into::memory, false, limit},
        {"exactly the limit, declared", generated(limit, false), limit, Into::memory, true, limit},
        {"exactly the limit, no length, into a sink", generated(limit, true), limit, Into::sink, true, limit},
        {"just under, no length", generated(limit - 1, true), limit, Into::memory, true, limit - 1},
    };
    HttpClient client = limits_client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureServer server;
        server.route("/answer", c.reply);
        HttpRequest request;
        request.url = server.url("/answer");
        request.body_limit = {c.limit, "The test answer"};
        std::uint64_t sunk = 0;
        // Growth is checked only when the peak could be reset; otherwise an earlier case's peak
        // would hide this one's growth.
        const bool reset = test::reset_own_peak_memory();
        const std::uint64_t before = test::own_peak_memory();
        auto answer = c.into == Into::sink ? client.send(request,
                                                         [&](std::string_view chunk) {
                                                             sunk += chunk.size();
                                                             // Returning true lets the transfer go on; the sink
                                                             // only counts bytes.
                                                             return true;
                                                         })
                                           : client.send(request);
        const std::uint64_t growth = test::own_peak_memory() - before;
        if (reset) {
            EXPECT_LT(growth, kGrowthLimit);
        }
        ASSERT_EQ(answer.ok(), c.ok) << (answer ? "" : answer.error());
        // Even a refused answer keeps what arrived: its status and any body read before the limit.
        const HttpResponse* arrived = answer.arrived();
        ASSERT_NE(arrived, nullptr);
        EXPECT_EQ(arrived->status, 200);
        EXPECT_LE(arrived->body.size() + sunk, c.body_at_most);
        if (c.ok) {
            EXPECT_EQ(arrived->body.size() + sunk, c.body_at_most);
        } else {
            // The 32 MiB in the text comes from the limit value of 33554432 bytes.
            EXPECT_EQ(answer.error(), "The test answer is larger than 32 MiB");
            EXPECT_TRUE(answer.failure().over_limit);
            EXPECT_EQ(answer.error_kind(), HttpErrorKind::body);
        }
    }
}

TEST(BodyLimit, EveryRequestHasTheSmallDefaultAndTheHelpersTakeTheirs) {
    FixtureServer server;
    // The default limit is 4 MiB: one byte past it without a length fails, and exactly 4 MiB with
    // a declared length succeeds.
    server.route("/big", generated(kDefaultBodyLimit + 1, true));
    server.route("/fits", generated(kDefaultBodyLimit, false));
    HttpClient client = limits_client();
    auto big = client.get(server.url("/big"));
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error(), "The response of " + server.url("/big") + " is larger than 4 MiB");
    EXPECT_TRUE(client.get(server.url("/fits")));

    // A helper's own limit replaces the default, so the body that fits by default is over this 1
    // MiB.
    const BodyLimit small{kMiB, "El documento", LimitLanguage::spanish};
    auto text = fetch_text(client, server.url("/big"), small);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "El documento ocupa más de 1 MiB");
    auto document = fetch_document(client, server.url("/fits"), small);
    ASSERT_FALSE(document);
    EXPECT_EQ(document.error(), "El documento ocupa más de 1 MiB");
}

// A HEAD answer declaring 64 GiB is not refused, because no body follows it.
TEST(BodyLimit, AHeadAnswersLengthIsNotItsBody) {
    FixtureServer server;
    server.route("/huge", generated(std::uint64_t{64} << 30, false));
    HttpRequest request;
    request.method = "HEAD";
    request.url = server.url("/huge");
    request.body_limit = {kMiB, "The head"};
    auto answer = limits_client().send(request);
    EXPECT_TRUE(answer) << answer.error();
}

TEST(BodyLimit, ReadsTheDeclaredLengthOfAnyNumberOfDigits) {
    // Header names match regardless of case.
    const auto length = [](std::string value) { return declared_length({{"content-LENGTH", std::move(value)}}); };
    EXPECT_EQ(length("123"), 123u);
    // Digits past the uint64_t range saturate to its maximum instead of failing.
    EXPECT_EQ(length("99999999999999999999999999"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(length("12x"), std::nullopt);
    EXPECT_EQ(length("-1"), std::nullopt);
    EXPECT_EQ(declared_length({{"Content-Type", "1"}}), std::nullopt);
}

TEST(BodyLimit, TheTextNamesWhatWasTooLargeInTheCallersLanguage) {
    EXPECT_EQ(body_limit_text({32 * kMiB, "The version manifest"}, "http://h/m"),
              "The version manifest is larger than 32 MiB");
    EXPECT_EQ(body_limit_text({std::uint64_t{1} << 30, "El archivo del modpack", LimitLanguage::spanish}, "u"),
              "El archivo del modpack ocupa más de 1 GiB");
    // 1500 is not a whole number of MiB, so it is shown in bytes, and with no subject the text
    // names the URL.
    EXPECT_EQ(body_limit_text({1500, {}, LimitLanguage::spanish}, "http://h/a"),
              "La respuesta de http://h/a ocupa más de 1500 bytes");
}

}  // namespace
}  // namespace kelo::net
