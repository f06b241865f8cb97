/*
 * Locates the compiled fake game's class folder, fixed at build time through
 * KELO_FAKE_GAME_CLASSES, reads its class bytes, and finds java on the PATH.
 */
#include "support/fake_game.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "platform/run_command.h"
#include "support/temp_dir.h"

namespace kelo::test {

const std::filesystem::path& fake_game_classes() {
    static const std::filesystem::path classes = KELO_FAKE_GAME_CLASSES;
    return classes;
}

std::string fake_game_class_bytes() { return read_file(fake_game_classes() / "FakeGame.class"); }

// PATH entries are tried in order and the first executable java wins. An empty entry checks java
// relative to the working folder, and an unset PATH falls back to plain java.
std::string system_java() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / "java";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return "java";
}

}  // namespace kelo::test
