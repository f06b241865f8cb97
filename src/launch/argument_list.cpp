/*
 * Adds launch arguments to an ordered list: texts are trimmed, one refused JVM option is dropped,
 * and split text skips pieces already present. A launcher's JVM arguments are appended unchecked.
 */
#include "launch/argument_list.h"

#include <algorithm>

#include "base/unicode_space.h"
#include "install/launcher.h"

namespace kelo::launch {
namespace {

constexpr std::string_view kRefusedJvmOption = "--sun-misc-unsafe-memory-access";

bool holds(const ArgumentList& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

void push_argument_checked(ArgumentList& list, std::string_view text, bool whole) {
    std::string_view trimmed = trim_unicode(text);
    // A prefix test, so the option with a value attached, such as "=allow", is dropped too.
    if (trimmed.starts_with(kRefusedJvmOption)) return;
    if (whole) {
        list.emplace_back(trimmed);
        return;
    }
    for (;;) {
        const auto space = trimmed.find(' ');
        // Runs of spaces give empty pieces; the duplicate test keeps only the first of them.
        const std::string_view piece = trim_unicode(trimmed.substr(0, space));
        if (!holds(list, piece)) list.emplace_back(piece);
        if (space == std::string_view::npos) return;
        trimmed.remove_prefix(space + 1);
    }
}

void push_split_arguments(ArgumentList& list, std::string_view text) {
    for (;;) {
        const auto space = text.find(' ');
        // A piece holds no space, so push_argument_checked appends it as one piece.
        push_argument_checked(list, text.substr(0, space), false);
        if (space == std::string_view::npos) return;
        text.remove_prefix(space + 1);
    }
}

void push_jvm_arg(install::Launcher& launcher, std::string text) { launcher.jvm_args.push_back(std::move(text)); }

}  // namespace kelo::launch
