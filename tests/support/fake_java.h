// Fake `java` programs for tests: real shell scripts that print chosen texts on standard
// error and output, exit with a chosen code and may note each run in a file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kelo::test {

struct FakeJava {
    std::string standard_error;
    std::string standard_output;
    int exit_code = 0;
    // Each run appends one line to this file.
    std::optional<std::filesystem::path> run_log{};
};

// What `java -version` of that major prints on standard error.
std::string java_version_output(std::string_view version);

// Writes the script at `path` (parents created), executable.
void write_fake_java(const std::filesystem::path& path, const FakeJava& java);

// A runtime folder layout: <home>/bin/java printing `openjdk version "<version>"`.
std::filesystem::path write_fake_runtime(const std::filesystem::path& home, std::string_view version,
                                         int exit_code = 0);

// The script's text, for archives that carry it.
std::string fake_java_script(const FakeJava& java);

}  // namespace kelo::test
