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
