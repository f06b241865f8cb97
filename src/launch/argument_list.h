// The ordered argument list of a game command and the checked ways of adding to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelo::install {
struct Launcher;
}

namespace kelo::launch {

using ArgumentList = std::vector<std::string>;

// Trims the text; a text starting with "--sun-misc-unsafe-memory-access" is dropped. `whole`
// appends it as one argument. Otherwise it is split at every single space and each trimmed
// piece is appended unless the list already holds an equal text (so one empty piece at most).
void push_argument_checked(ArgumentList& list, std::string_view text, bool whole);

// Each space-separated piece through push_argument_checked, `whole` false.
void push_split_arguments(ArgumentList& list, std::string_view text);

// Appends to the launcher's JVM arguments as given, unchecked.
void push_jvm_arg(install::Launcher& launcher, std::string text);

}  // namespace kelo::launch
