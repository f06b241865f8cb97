#include <gtest/gtest.h>

#include "base/result.h"

namespace kelo {
namespace {

Result<int> half(int n) {
    if (n % 2) return fail("odd: " + std::to_string(n));
    return n / 2;
}

Result<int> quarter(int n) {
    auto h = half(n);
    if (!h) return fail(h.error());
    return half(*h);
}

Result<void> check_even(int n) {
    KELO_TRY(half(n));
    return success();
}

TEST(Result, CarriesAValueOrTheFailureTextUnchanged) {
    EXPECT_EQ(*quarter(8), 2);
    EXPECT_EQ(quarter(6).error(), "odd: 3");
    EXPECT_TRUE(check_even(4).ok());
    EXPECT_EQ(check_even(5).error(), "odd: 5");
}

}  // namespace
}  // namespace kelo
