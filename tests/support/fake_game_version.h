// A version on the install mirror whose game is FakeGame: its client jar holds FakeGame.class
// (main class "FakeGame", Java 17), two small library jars each carry a text file for the game
// to read from its class path and its asset index names two objects. The mirror's manifest
// lists it after the other versions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/install_mirror.h"

namespace kelo::test {

struct FakeGameLibrary {
    std::string path;      // served at this path of the mirror
    std::string content;   // the jar's bytes
    std::string resource;  // the text file inside the jar
    std::string text;      // and its text
};

struct FakeGameVersion {
    static constexpr std::string_view id = "1.20.4";
    std::string client_path;  // the client jar on the mirror
    std::string client;       // and its bytes
    // The first has a download with its SHA-1; the second is fetched from the library host by
    // its name alone, without a hash.
    std::vector<FakeGameLibrary> libraries;
};

FakeGameVersion serve_fake_game_version(InstallMirror& mirror);

}  // namespace kelo::test
