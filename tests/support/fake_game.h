// A small Java program that stands in for the game (FakeGame.java, compiled with javac when the
// tests are built): it prints its arguments, working folder, JVM flags and chosen variables,
// then follows the script in `fakegame.txt` in its working folder (one command a line):
//   print TEXT | eprint TEXT | lines N | elines N | raw HEX | eraw HEX
//   env NAME | prop NAME | resource NAME (a class-path file's text) | sleep MS
//   wait-for FILE | exit CODE
#pragma once

#include <filesystem>
#include <string>

namespace kelo::test {

// The folder holding FakeGame.class.
const std::filesystem::path& fake_game_classes();

// The class file's bytes, for a client jar.
std::string fake_game_class_bytes();

// The `java` found on the PATH ("java" when none is).
std::string system_java();

}  // namespace kelo::test
