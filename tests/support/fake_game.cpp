#include "support/fake_game.h"

#include "support/temp_dir.h"

namespace kelo::test {

const std::filesystem::path& fake_game_classes() {
    static const std::filesystem::path classes = KELO_FAKE_GAME_CLASSES;
    return classes;
}

std::string fake_game_class_bytes() { return read_file(fake_game_classes() / "FakeGame.class"); }

}  // namespace kelo::test
