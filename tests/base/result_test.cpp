/*
 * Exercises Result and its macros. KELO_TRY_ASSIGN and KELO_TRY return the first failure's text
 * unchanged from the enclosing function, or bind or discard the value. The IsOk and FailsWith
 * matchers describe themselves and explain mismatches.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/result.h"
#include "support/result_matchers.h"

namespace kelo {
namespace {

// Fails on odd input, so quarter(6) halves 6 to 3 and then fails with "odd: 3".
Result<int> half(int n) {
    if (n % 2) return fail("odd: " + std::to_string(n));
    return n / 2;
}

Result<int> quarter(int n) {
    KELO_TRY_ASSIGN(const int h, half(n));
    return half(h);
}

// Assigns into a value declared before, and moves the value out rather than copying it.
Result<std::string> eighth_text(int n) {
    // For eighth_text(16), quarter gives 4, 4 / 2 = 2, and the result is "2". For eighth_text(6),
    // it stops at quarter with "odd: 3".
    std::string text = "unset";
    KELO_TRY_ASSIGN(int q, quarter(n));
    KELO_TRY_ASSIGN(text, Result<std::string>(std::to_string(q / 2)));
    KELO_TRY_ASSIGN(auto owned, Result<std::unique_ptr<std::string>>(std::make_unique<std::string>(text)));
    return *owned;
}

Result<void> check_even(int n) {
    // The value of half is discarded, and only its failure is forwarded.
    KELO_TRY(half(n));
    return success();
}

TEST(Result, CarriesAValueOrTheFailureTextUnchanged) {
    EXPECT_EQ(*quarter(8), 2);
    EXPECT_EQ(quarter(6).error(), "odd: 3");
    EXPECT_TRUE(check_even(4).ok());
    EXPECT_EQ(check_even(5).error(), "odd: 5");
    EXPECT_EQ(*eighth_text(16), "2");
    EXPECT_EQ(eighth_text(6).error(), "odd: 3");
}

TEST(ResultMatchers, ExplainTheFailureOrTheUnexpectedSuccess) {
    using testing::Not;
    EXPECT_THAT(check_even(4), IsOk());
    EXPECT_THAT(half(4), IsOk());
    EXPECT_THAT(check_even(5), FailsWith("odd: 5"));
    EXPECT_THAT(check_even(5), Not(FailsWith("odd: 3")));
    EXPECT_THAT(half(4), Not(FailsWith("odd: 4")));
    // The matcher's description is the text gtest prints for an expectation.
    EXPECT_EQ(testing::DescribeMatcher<Result<void>>(FailsWith("odd: 5")), "fails with \"odd: 5\"");
    testing::StringMatchResultListener listener;
    // When a failure is unexpected, IsOk explains it with the failure's text.
    EXPECT_FALSE(testing::ExplainMatchResult(IsOk(), check_even(7), &listener));
    EXPECT_EQ(listener.str(), "which fails with \"odd: 7\"");
}

}  // namespace
}  // namespace kelo
