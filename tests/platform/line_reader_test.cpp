/*
 * Feeds byte strings through a pipe into LineReader and checks how it splits them into lines,
 * including CR handling, a missing final line break and lines that span its read buffer.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/line_reader.h"

namespace kelo::platform {
namespace {

std::vector<std::string> read_lines(const std::string& bytes) {
    auto pipe = make_pipe();
    EXPECT_TRUE(pipe);
    // Every case fits in the pipe's buffer, so the writer needs no thread of its own.
    EXPECT_EQ(::write(pipe->write.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Closing the write end lets the reader see end of input; without it next_line would wait
    // forever for more bytes.
    pipe->write.reset();
    LineReader reader(std::move(pipe->read));
    std::vector<std::string> lines;
    while (auto line = reader.next_line()) lines.push_back(*line);
    EXPECT_FALSE(reader.next_line()) << "the end stays the end";
    return lines;
}

TEST(LineReader, SplitsBytesIntoLines) {
    struct LineCase {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::string long_line(20000, 'z');
    // With 8191 bytes before it, the CR is the 8192nd byte and the LF the next one, so the pair is
    // split across the buffer edge.
    const std::string at_boundary(8191, 'a');
    // Only a CR directly followed by LF is removed; a lone CR inside a line, or at the very end of
    // the input, stays in the line.
    const LineCase cases[] = {
        {"nothing", "", {}},
        {"one empty line", "\n", {""}},
        {"CR before LF removed, others kept", "a\r\nb\n\nc\rd\n", {"a", "b", "", "c\rd"}},
        {"last line without LF", "first\nlast", {"first", "last"}},
        {"CR without LF at the end stays", "x\r", {"x\r"}},
        {"bytes that are not UTF-8", "\xff\xfe\n", {"\xff\xfe"}},
        {"line longer than the buffer", long_line + "\ntail\n", {long_line, "tail"}},
        {"CR and LF on both sides of the buffer edge", at_boundary + "\r\nnext\n", {at_boundary, "next"}},
    };
    for (const auto& c : cases) EXPECT_EQ(read_lines(c.bytes), c.lines) << c.name;
}

}  // namespace
}  // namespace kelo::platform
