/*
 * Checks how service requests are built from the endpoint table, with the api base overridden to a
 * local address.
 */
#include <gtest/gtest.h>

#include "service/service_requests.h"

namespace kelo::service {
namespace {

net::Endpoints local_api() {
    auto endpoints = net::Endpoints::with_overrides(R"({"api": "http://127.0.0.1:9/api"})");
    EXPECT_TRUE(endpoints) << endpoints.error();
    return *endpoints;
}

TEST(ServiceRequest, EncodesTheSegmentAfterThePathAndCarriesTheBearerOnlyWhenGiven) {
    const auto endpoints = local_api();
    // The extra segment is percent-encoded, slash included, and appended after the command's path;
    // with no bearer there are no headers.
    const auto poll = service_request(endpoints, kDevicePoll, std::nullopt, "a b/c");
    EXPECT_EQ(poll.method, "GET");
    EXPECT_EQ(poll.url, "http://127.0.0.1:9/api/auth/microsoft/device/poll/a%20b%2Fc");
    EXPECT_TRUE(poll.headers.empty());

    // A bearer adds exactly one Authorization header.
    const auto refresh = service_request(endpoints, kSessionRefresh, "token-1");
    EXPECT_EQ(refresh.method, "POST");
    EXPECT_EQ(refresh.url, "http://127.0.0.1:9/api/auth/microsoft/refresh");
    ASSERT_EQ(refresh.headers.size(), 1u);
    EXPECT_EQ(refresh.headers[0].name, "Authorization");
    EXPECT_EQ(refresh.headers[0].value, "Bearer token-1");
}

}  // namespace
}  // namespace kelo::service
