// The peak resident memory of a process (VmHWM of /proc/<pid>/status), for tests that a read
// does not hold a file or an entry whole.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace kelo::test {

// In bytes; 0 when the process or the line cannot be read.
inline std::uint64_t peak_memory(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// Starts this process's peak afresh at its present resident memory (Linux's clear_refs "5"), so
// that a test reads the growth of its own step; false where the kernel does not allow it.
inline bool reset_own_peak_memory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

inline std::uint64_t own_peak_memory() { return peak_memory(::getpid()); }

}  // namespace kelo::test
