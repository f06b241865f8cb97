// Sends the process's standard output (where the launcher logs command lines and game lines)
// to a file while a benchmark runs; the report goes to the original standard output.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace kelo::bench {

class QuietStdout {
public:
    explicit QuietStdout(const std::filesystem::path& log) : saved_(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (saved_ < 0 || file < 0) throw std::runtime_error("cannot redirect standard output");
        dup2(file, STDOUT_FILENO);
        close(file);
        report_ = fdopen(saved_, "w");
    }
    ~QuietStdout() { std::fclose(report_); }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

    FILE* report() const { return report_; }

private:
    int saved_;
    FILE* report_ = nullptr;
};

}  // namespace kelo::bench
