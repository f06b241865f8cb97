// What the restart checks before it gives the process to the installed program.
#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>

#include "shell/updater/restart.h"
#include "support/temp_dir.h"

namespace kelo::shell::updater {
namespace {

namespace fs = std::filesystem;

// The start of this test program's own image: an ELF header of this machine.
std::string own_header() {
    // Reading /proc/self/exe yields the running test binary itself, so its first bytes are a
    // genuine ELF header for whatever machine and word size the tests were built for.
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::string header(4096, '\0');
    in.read(header.data(), static_cast<std::streamsize>(header.size()));
    // Shrinking to gcount drops the unread tail of the 4096-byte buffer, so a short image never
    // carries trailing zero bytes into the cases.
    header.resize(static_cast<std::size_t>(in.gcount()));
    return header;
}

// Takes the text by value so each case edits its own copy of the header; at() throws
// std::out_of_range rather than writing past the end.
std::string with_byte(std::string data, std::size_t at, char value) {
    data.at(at) = value;
    return data;
}

TEST(RestartCheck, TakesOnlyAReadableExecutableElfProgramOfThisMachine) {
    const std::string elf = own_header();
    // Every case is derived from this header, so the test stops here if the binary does not start
    // with the ELF magic.
    ASSERT_EQ(elf.compare(0, 4, ELFMAG), 0);
    const std::size_t machine_at = offsetof(Elf64_Ehdr, e_machine);  // the same offset in 32-bit headers
    // e_type is two bytes; the object-file case writes ET_REL (1) into the first byte and 0 into
    // the second, which is the little-endian layout of the value 1.
    const std::size_t type_at = offsetof(Elf64_Ehdr, e_type);
    struct Case {
        const char* name;
        std::string content;  // empty: no file at all
        fs::perms mode;
        const char* error;  // nullptr: taken
    };
    // XOR with a nonzero value always changes the machine byte, and EI_CLASS is swapped between
    // ELFCLASS32 and ELFCLASS64, so both cases differ from this machine whatever it is.
    const Case cases[] = {
        {"this machine's program", elf, fs::perms(0755), nullptr},
        {"not executable", elf, fs::perms(0644), "is not executable"},
        {"a shell script", "#!/bin/sh\necho new build\n", fs::perms(0755), "is not an ELF program"},
        {"a cut header", elf.substr(0, 10), fs::perms(0755), "is not an ELF program"},
        {"another machine", with_byte(elf, machine_at, static_cast<char>(elf[machine_at] ^ 0x7f)), fs::perms(0755),
         "is a program for another machine"},
        {"another word size", with_byte(elf, EI_CLASS, elf[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64),
         fs::perms(0755), "is a program for another machine"},
        {"an object file", with_byte(with_byte(elf, type_at, ET_REL), type_at + 1, 0), fs::perms(0755),
         "is not an executable program"},
        {"missing", "", fs::perms(0755), "cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path program = dir / "kelo-launcher";
        // An empty content writes no file at all, which is how the missing case is made.
        if (!c.content.empty()) {
            test::write_file(program, c.content);
            fs::permissions(program, c.mode);
        }
        auto checked = check_restart_program(program);
        if (!c.error) {
            EXPECT_TRUE(checked) << checked.error();
            continue;
        }
        ASSERT_FALSE(checked);
        // rfind(prefix, 0) == 0 is a starts-with test: every refusal must open with this sentence,
        // the program path and a space.
        EXPECT_EQ(checked.error().rfind("Kelo Launcher could not restart itself: " + program.string() + " ", 0), 0u)
            << checked.error();
        // The case's reason only has to appear somewhere after that shared prefix.
        EXPECT_NE(checked.error().find(c.error), std::string::npos) << checked.error();
    }
}

TEST(RestartCheck, AFolderIsNotAProgram) {
    test::TempDir dir;
    // The temporary directory itself is passed, so the check must look at the file type before it
    // reads any header.
    auto checked = check_restart_program(dir.path());
    ASSERT_FALSE(checked);
    EXPECT_NE(checked.error().find("is not a file"), std::string::npos) << checked.error();
}

}  // namespace
}  // namespace kelo::shell::updater
