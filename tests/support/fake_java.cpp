/*
 * Generates /bin/sh scripts that imitate java: an optional run-log line, then the chosen standard
 * error and standard output texts, then the chosen exit code. write_fake_java stores the script
 * and makes it executable, and write_fake_runtime uses it to place a java that reports a given
 * version.
 */
#include "support/fake_java.h"

#include <fstream>

#include "support/temp_dir.h"

namespace kelo::test {
namespace {

void append_heredoc(std::string& script, const std::string& text, std::string_view redirect) {
    // Empty text adds nothing. The quoted delimiter keeps the shell from expanding $ or backticks
    // in the text, and a final newline is added so the delimiter stands on its own line.
    if (text.empty()) return;
    script += "/bin/cat " + std::string(redirect) + " <<'KELO_FAKE_JAVA_END'\n" + text;
    if (!text.ends_with('\n')) script += '\n';
    script += "KELO_FAKE_JAVA_END\n";
}

}  // namespace

std::string java_version_output(std::string_view version) {
    return "openjdk version \"" + std::string(version) +
           "\" 2024-01-16\n"
           "OpenJDK Runtime Environment (build " +
           std::string(version) + ")\n";
}

std::string fake_java_script(const FakeJava& java) {
    std::string script = "#!/bin/sh\n";
    // Each run appends its arguments as one line to the log file.
    if (java.run_log) script += "echo \"$@\" >> '" + java.run_log->string() + "'\n";
    append_heredoc(script, java.standard_error, ">&2");
    append_heredoc(script, java.standard_output, "");
    script += "exit " + std::to_string(java.exit_code) + "\n";
    return script;
}

void write_fake_java(const std::filesystem::path& path, const FakeJava& java) {
    write_file(path, fake_java_script(java));
    // The owner gets all rights, the group gets read and execute, and others get nothing.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
}

std::filesystem::path write_fake_runtime(const std::filesystem::path& home, std::string_view version, int exit_code) {
    auto program = home / "bin" / "java";
    // The version text fills the first FakeJava member, standard error, and standard output stays
    // empty.
    write_fake_java(program, {java_version_output(version), "", exit_code});
    return program;
}

}  // namespace kelo::test
