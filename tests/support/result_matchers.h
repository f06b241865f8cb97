// gmock matchers for `Result`, so that a failing check prints the failure's own text:
//   EXPECT_THAT(save_wardrobe(path, skins), IsOk());
//   EXPECT_THAT(read_whole_file(missing), FailsWith("No such file or directory (os error 2)"));
#pragma once

#include <gmock/gmock.h>

#include <ostream>
#include <string>

#include "base/result.h"

namespace kelo {

// How gtest shows a Result in a failed check: its failure text, or that it holds a value.
template <class T>
void PrintTo(const Result<T>& result, std::ostream* out) {
    if (result.ok()) *out << "a success";
    else *out << "a failure \"" << result.error() << "\"";
}

MATCHER(IsOk, negation ? "fails" : "succeeds") {
    if (arg.ok()) return true;
    *result_listener << "which fails with \"" << arg.error() << "\"";
    return false;
}

MATCHER_P(FailsWith, text,
          std::string(negation ? "does not fail with \"" : "fails with \"") + std::string(text) + "\"") {
    if (arg.ok()) {
        *result_listener << "which succeeds";
        return false;
    }
    if (arg.error() == text) return true;
    *result_listener << "which fails with \"" << arg.error() << "\"";
    return false;
}

}  // namespace kelo
