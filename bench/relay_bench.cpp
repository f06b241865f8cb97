// How fast a game's output gets from its pipe to the event sink, headless, and whether the
// launcher's memory stays flat meanwhile. The sink counts the "minecraft-log" events and
// serializes each payload, as the front ends do.
//
//  1. The game: FakeGame printing 200,000 short lines (after its working-folder line), started by start_game_session
//  (its
//     relays and exit monitor). Lines per second from the first line at the sink to the last.
//     The same command run bare, its pipe read by a plain counting loop, gives the rate at
//     which the game itself can print: the relay cannot beat that.
//  2. The relay alone: relay_game_stdout reading a pipe that a writer thread fills as fast as
//     it can, 200,000 and 2,000,000 lines, so that a flat peak shows memory does not grow
//     with the line count.
// The relay logs every line to the launcher's standard output; that goes to a file in a
// temporary folder here.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "core/app_state.h"
#include "core/event_sink.h"
#include "launch/game_session.h"
#include "platform/memory_info.h"
#include "platform/process.h"
#include "quiet_stdout.h"
#include "runtime/clock.h"
#include "support/fake_game.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kelo::Json;

constexpr std::size_t kGameLines = 200000;
constexpr int kGameRounds = 5;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

class CountingEvents final : public kelo::core::EventSink {
public:
    void emit(std::string_view event, const Json& payload) override {
        const auto now = Clock::now();
        std::lock_guard lock(mutex_);
        serialized_ = payload.dump();
        if (event == "minecraft-log") {
            if (lines_++ == 0) first_ = now;
            last_ = now;
        } else if (event == "launch-progress" && payload.at("status") == "finished") {
            finished_ = true;
            done_.notify_all();
        }
    }

    bool wait_finished() {
        std::unique_lock lock(mutex_);
        return done_.wait_for(lock, std::chrono::minutes(2), [this] { return finished_; });
    }

    std::size_t lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Lines per second from the first line to the last.
    double rate() const {
        std::lock_guard lock(mutex_);
        return lines_ > 1 ? static_cast<double>(lines_ - 1) / seconds_between(first_, last_) : 0.0;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::string serialized_;
    std::size_t lines_ = 0;
    Clock::time_point first_, last_;
    bool finished_ = false;
};

// This process's resident memory and its high-water mark since the last reset, in MiB.
struct Memory {
    double resident_mib = 0;
    double peak_mib = 0;
};

Memory memory_now() {
    Memory memory;
    memory.resident_mib = static_cast<double>(kelo::platform::resident_memory().value_or(0)) / (1024.0 * 1024.0);
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) memory.peak_mib = std::stod(line.substr(6)) / 1024.0;
    return memory;
}

// Sets the high-water mark back to the present resident size.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The FakeGame command in `folder`, whose script prints `lines` lines.
kelo::platform::Command game_command(const fs::path& folder, std::size_t lines) {
    kelo::test::write_file(folder / "fakegame.txt", "lines " + std::to_string(lines) + "\n");
    kelo::platform::Command command;
    command.program = "java";
    command.args = {"-cp", kelo::test::fake_game_classes().string(), "FakeGame"};
    command.working_dir = folder;
    return command;
}

struct GameRun {
    std::size_t lines = 0;
    double rate = 0;
    Memory before, after;
};

GameRun relay_game(const fs::path& folder) {
    auto command = game_command(folder, kGameLines);
    command.stdout_mode = kelo::platform::Stdio::pipe;
    command.stderr_mode = kelo::platform::Stdio::pipe;
    CountingEvents events;
    kelo::runtime::SteadyClock clock;
    kelo::runtime::ThreadSleeper sleeper;
    kelo::core::AppState state{folder / "data", kelo::core::LauncherState{}};
    kelo::core::PoisonLock<std::optional<fs::path>> last_crash_folder;
    GameRun run;
    run.before = memory_now();
    reset_peak();
    {
        kelo::launch::SessionThreads threads;
        auto services = std::make_shared<kelo::launch::SessionServices>(kelo::launch::SessionServices{
            state, events, nullptr, folder / "data", clock, sleeper,
            kelo::launch::CrashLookups{[](std::string_view) { return 17u; }, "http://127.0.0.1:9/driver"},
            last_crash_folder});
        state.game_running.store(true);
        kelo::launch::SessionSettings settings;
        settings.version_id = "bench";
        auto started = kelo::launch::start_game_session(command, std::move(settings), services, threads);
        if (!started) throw std::runtime_error("the game did not start: " + started.error());
        if (!events.wait_finished()) throw std::runtime_error("the game did not finish");
    }
    run.after = memory_now();
    run.lines = events.lines();
    run.rate = events.rate();
    return run;
}

// The same game without the launcher: its pipe read in 64 KiB blocks, the newlines counted.
double bare_game_rate(const fs::path& folder) {
    auto command = game_command(folder, kGameLines);
    command.stdout_mode = kelo::platform::Stdio::pipe;
    command.stderr_mode = kelo::platform::Stdio::null;
    auto process = kelo::platform::spawn(command);
    if (!process) throw std::runtime_error(process.error());
    const auto pipe = process->take_stdout();
    std::vector<char> block(64 * 1024);
    std::size_t lines = 0;
    Clock::time_point first, last;
    for (;;) {
        const ssize_t n = read(pipe.get(), block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const auto now = Clock::now();
        for (const char* at = block.data();
             (at = static_cast<const char*>(std::memchr(at, '\n', block.data() + n - at))); ++at) {
            if (lines++ == 0) first = now;
            last = now;
        }
    }
    (void)process->wait();
    return lines > 1 ? static_cast<double>(lines - 1) / seconds_between(first, last) : 0.0;
}

struct RelayRun {
    std::size_t lines = 0;
    double rate = 0;
    Memory before, after;
};

// relay_game_stdout over a pipe a writer thread fills with `lines` lines like the game's.
RelayRun relay_alone(std::size_t lines) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    kelo::platform::UniqueFd read_end(ends[0]);
    CountingEvents events;
    auto buffer = std::make_shared<kelo::launch::OutputBuffer>();
    buffer->relay_started();
    RelayRun run;
    run.before = memory_now();
    reset_peak();
    std::jthread writer([write_end = kelo::platform::UniqueFd(ends[1]), lines] {
        std::string block;
        for (std::size_t i = 1; i <= lines; ++i) {
            block += "line " + std::to_string(i) + "\n";
            if (block.size() >= 60000 || i == lines) {
                for (std::size_t done = 0; done < block.size();) {
                    const ssize_t n = write(write_end.get(), block.data() + done, block.size() - done);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) return;
                    done += static_cast<std::size_t>(n);
                }
                block.clear();
            }
        }
    });
    kelo::launch::relay_game_stdout(std::move(read_end), buffer, events);
    writer.join();
    run.after = memory_now();
    run.lines = events.lines();
    run.rate = events.rate();
    return run;
}

using kelo::bench::QuietStdout;

void print_memory(FILE* out, const Memory& before, const Memory& after) {
    std::fprintf(out, "    resident before %.2f MiB, peak during %.2f MiB, resident after %.2f MiB\n",
                 before.resident_mib, after.peak_mib, after.resident_mib);
}

}  // namespace

int main() try {
    kelo::test::TempDir dir;
    (void)kelo::test::fake_game_classes();  // compiled before anything is measured
    QuietStdout quiet(dir / "launcher-stdout.log");
    FILE* out = quiet.report();

    // A first game warms the page cache and the JVM's class data; it is not reported. Then
    // the relayed and the bare game alternate, and the medians are reported.
    (void)relay_game(dir / "warm-up");
    GameRun game;
    std::vector<double> game_rates, bare_rates;
    for (int round = 0; round < kGameRounds; ++round) {
        game = relay_game(dir / ("game" + std::to_string(round)));
        game_rates.push_back(game.rate);
        bare_rates.push_back(bare_game_rate(dir / ("bare" + std::to_string(round))));
    }
    game.rate = median(game_rates);
    const double bare = median(bare_rates);
    const RelayRun alone = relay_alone(kGameLines);
    const RelayRun many = relay_alone(10 * kGameLines);

    std::fprintf(
        out,
        "game printing %zu lines through start_game_session (median of %d): %zu lines at the sink, %.0f lines/s\n",
        kGameLines, kGameRounds, game.lines, game.rate);
    print_memory(out, game.before, game.after);
    std::fprintf(out, "  the same game bare, read by a plain loop: %.0f lines/s (what the game itself prints)\n",
                 bare);
    std::fprintf(out, "relay alone, pipe filled by a writer thread:\n");
    for (const RelayRun* run : {&alone, &many}) {
        std::fprintf(out, "  %zu lines: %.0f lines/s\n", run->lines, run->rate);
        print_memory(out, run->before, run->after);
    }
    const bool lines_ok = game.lines > kGameLines && alone.lines == kGameLines && many.lines == 10 * kGameLines;
    std::fprintf(out, "relay throughput: game %.0f lines/s, relay alone %.0f lines/s (target >= 100000): %s%s\n",
                 game.rate, alone.rate, game.rate >= 100000.0 ? "met" : "missed", lines_ok ? "" : " (lines lost)");
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "relay benchmark failed: %s\n", error.what());
    return 1;
}
