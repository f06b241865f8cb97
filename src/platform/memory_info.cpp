/*
 * Reports the machine's physical memory and this process's resident set in bytes. Both are page
 * counts, from sysconf or /proc/self/statm, multiplied by the page size. An unreadable or
 * non-positive figure gives none.
 */
#include "platform/memory_info.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/unique_fd.h"

namespace kelo::platform {
namespace {

std::optional<std::uint64_t> page_size() {
    const long size = ::sysconf(_SC_PAGESIZE);
    if (size <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

}  // namespace

std::optional<std::uint64_t> total_physical_memory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const auto size = page_size();
    if (pages <= 0 || !size) return std::nullopt;
    // For example, 4,194,304 pages of 4096 bytes give 17,179,869,184 bytes.
    return static_cast<std::uint64_t>(pages) * *size;
}

std::optional<std::uint64_t> resident_memory() {
    UniqueFd statm(::open("/proc/self/statm", O_RDONLY | O_CLOEXEC));
    if (!statm) return std::nullopt;
    char text[256];
    ssize_t length = 0;
    // One read covers the short statm line and is retried when a signal interrupts it. The buffer
    // keeps one byte back for the terminating NUL.
    while ((length = ::read(statm.get(), text, sizeof text - 1)) < 0 && errno == EINTR) {
    }
    if (length <= 0) return std::nullopt;
    text[length] = '\0';
    // Sizes in pages: the whole program, then the resident set.
    unsigned long long program = 0;
    unsigned long long resident = 0;
    const auto size = page_size();
    // The first field, the program size, is parsed only to reach the second.
    if (std::sscanf(text, "%llu %llu", &program, &resident) != 2 || !size) return std::nullopt;
    return static_cast<std::uint64_t>(resident) * *size;
}

}  // namespace kelo::platform
