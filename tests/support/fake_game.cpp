#include "support/fake_game.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "platform/run_command.h"
#include "support/temp_dir.h"

namespace kelo::test {
namespace {

constexpr const char* kSource = R"JAVA(
import java.io.*;
import java.lang.management.ManagementFactory;
import java.nio.file.*;

public class FakeGame {
    static byte[] hex(String text) {
        byte[] out = new byte[text.length() / 2];
        for (int i = 0; i < out.length; i++) out[i] = (byte) Integer.parseInt(text.substring(2 * i, 2 * i + 2), 16);
        return out;
    }

    public static void main(String[] args) throws Exception {
        PrintStream out = System.out;
        for (String arg : args) out.println("arg: " + arg);
        out.println("cwd: " + new File(".").getCanonicalPath());
        for (String flag : ManagementFactory.getRuntimeMXBean().getInputArguments()) out.println("jvm: " + flag);
        out.flush();
        Path script = Paths.get("fakegame.txt");
        if (!Files.exists(script)) return;
        for (String line : Files.readAllLines(script)) {
            int space = line.indexOf(' ');
            String command = space < 0 ? line : line.substring(0, space);
            String rest = space < 0 ? "" : line.substring(space + 1);
            switch (command) {
                case "print": out.println(rest); break;
                case "eprint": System.err.println(rest); break;
                case "lines": for (int i = 1; i <= Integer.parseInt(rest); i++) out.println("line " + i); break;
                case "elines": for (int i = 1; i <= Integer.parseInt(rest); i++) System.err.println("line " + i); break;
                case "raw": out.write(hex(rest)); break;
                case "eraw": System.err.write(hex(rest)); break;
                case "env": out.println("env " + rest + "=" + System.getenv(rest)); break;
                case "prop": out.println("prop " + rest + "=" + System.getProperty(rest)); break;
                case "resource": {
                    InputStream in = FakeGame.class.getClassLoader().getResourceAsStream(rest);
                    out.println("resource " + rest + "=" + (in == null ? "missing" : new String(in.readAllBytes(), "UTF-8")));
                    break;
                }
                case "sleep": out.flush(); Thread.sleep(Long.parseLong(rest)); break;
                case "wait-for":
                    out.flush();
                    while (!Files.exists(Paths.get(rest))) Thread.sleep(5);
                    break;
                case "exit": out.flush(); System.err.flush(); System.exit(Integer.parseInt(rest));
                default: break;
            }
        }
        out.flush();
    }
}
)JAVA";

struct Compiled {
    TempDir dir;
    Compiled() {
        write_file(dir / "FakeGame.java", kSource);
        platform::Command javac;
        javac.program = "javac";
        javac.args = {"-d", dir.path().string(), (dir / "FakeGame.java").string()};
        auto result = platform::run_and_capture(javac);
        if (!result || result->exit_code != 0)
            throw std::runtime_error("javac failed: " + (result ? result->standard_error : result.error()));
    }
};

}  // namespace

const std::filesystem::path& fake_game_classes() {
    static Compiled compiled;
    return compiled.dir.path();
}

std::string fake_game_class_bytes() { return read_file(fake_game_classes() / "FakeGame.class"); }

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
