/*
 * Builds and checks process identities made of a boot id, a pid and a start time, all read from
 * /proc. this_boot reads and validates the boot id, start_of extracts the start-time field of
 * /proc/<pid>/stat, and process_identity combines the two. parse_process_identity reads the text()
 * form back with strict digit rules. liveness_of compares a stored identity with the current boot
 * and with the pid's current start time.
 */
#include "platform/process_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/decimal.h"
#include "platform/unique_fd.h"

namespace kelo::platform {
namespace {

// The length of the boot id's text: 32 hex digits and 4 dashes.
constexpr std::size_t kBootIdSize = 36;

// The file's text while it is small, as /proc hands it out; absent with errno set.
std::optional<std::string> read_small(const std::string& path) {
    // O_NOFOLLOW makes the open fail when the last component of the path is a symbolic link.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) return std::nullopt;
    std::string text;
    char block[1024];
    // The 64 KiB cap stops a file that keeps growing. Going past it fails with errno set to EFBIG.
    while (text.size() < 64 * 1024) {
        const ssize_t got = ::read(fd.get(), block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return text;
        text.append(block, static_cast<std::size_t>(got));
    }
    errno = EFBIG;
    return std::nullopt;
}

bool is_boot_id(std::string_view text) {
    if (text.size() != kBootIdSize) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash_place = i == 8 || i == 13 || i == 18 || i == 23;
        // Dashes must sit exactly at offsets 8, 13, 18 and 23, and upper-case hex digits are
        // refused.
        if (dash_place ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Digits only, no leading zero, not zero.
std::optional<std::uint64_t> positive_number(std::string_view text) {
    // The first-character check refuses "", "0", "007" and "+5" before parsing, so each number has
    // a single spelling and text() round-trips.
    if (text.empty() || text[0] < '1' || text[0] > '9') return std::nullopt;
    return parse_unsigned_decimal<std::uint64_t>(text);
}

std::optional<std::string> this_boot() {
    auto text = read_small("/proc/sys/kernel/random/boot_id");
    if (!text) return std::nullopt;
    // One trailing newline is stripped before the text is validated.
    if (text->ends_with('\n')) text->pop_back();
    if (!is_boot_id(*text)) return std::nullopt;
    return text;
}

// at means a start time was read; none means no process has the pid; unknown means /proc could not
// be read or parsed.
enum class Started { at, none, unknown };

// The start time, field 22 of /proc/<pid>/stat; the name before it, in parentheses, may hold
// anything, so the fields are counted from its last ")".
Started start_of(std::uint64_t pid, std::uint64_t& start) {
    const auto text = read_small("/proc/" + std::to_string(pid) + "/stat");
    // ENOENT or ESRCH mean no process has this pid now. Any other error, such as EACCES or EFBIG,
    // leaves the answer unknown.
    if (!text) return errno == ENOENT || errno == ESRCH ? Started::none : Started::unknown;
    const auto paren = text->rfind(')');
    if (paren == std::string::npos) return Started::unknown;
    std::vector<std::string_view> fields;
    std::string_view rest = std::string_view(*text).substr(paren + 1);
    while (!rest.empty()) {
        // Fields are split on runs of spaces and newlines. For example, ") S 1 2" gives the fields
        // S, 1 and 2, which are fields 3, 4 and 5.
        rest.remove_prefix(std::min(rest.find_first_not_of(" \n"), rest.size()));
        const auto end = std::min(rest.find_first_of(" \n"), rest.size());
        if (end > 0) fields.push_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    constexpr std::size_t kStartField = 22 - 3;  // the fields after the name begin with field 3
    if (fields.size() <= kStartField) return Started::unknown;
    const auto value = parse_unsigned_decimal<std::uint64_t>(fields[kStartField]);
    // Only plain digits count as a start time.
    if (!value || fields[kStartField].starts_with('+')) return Started::unknown;
    start = *value;
    return Started::at;
}

}  // namespace

// For example, pid 42 started at tick 1234 gives the boot id, then " 42 1234".
std::string ProcessIdentity::text() const { return boot + " " + std::to_string(pid) + " " + std::to_string(start); }

std::optional<ProcessIdentity> process_identity(std::uint64_t pid) {
    auto boot = this_boot();
    if (!boot) return std::nullopt;
    ProcessIdentity process{std::move(*boot), pid, 0};
    // A pid of 0 and a start of 0 are refused, just as parse_process_identity refuses zero in both
    // fields, so every identity made here can be read back.
    if (pid == 0 || start_of(pid, process.start) != Started::at || process.start == 0) return std::nullopt;
    return process;
}

std::optional<ProcessIdentity> this_process_identity() {
    return process_identity(static_cast<std::uint64_t>(::getpid()));
}

std::optional<ProcessIdentity> parse_process_identity(std::string_view text) {
    const auto first = text.find(' ');
    // The second space is searched only after the first, so text with fewer than two spaces is
    // refused.
    const auto second = first == std::string_view::npos ? first : text.find(' ', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const std::string_view boot = text.substr(0, first);
    const auto pid = positive_number(text.substr(first + 1, second - first - 1));
    const auto start = positive_number(text.substr(second + 1));
    if (!is_boot_id(boot) || !pid || !start) return std::nullopt;
    return ProcessIdentity{std::string(boot), *pid, *start};
}

Liveness liveness_of(const ProcessIdentity& process) {
    const auto boot = this_boot();
    if (!boot) return Liveness::unknown;
    // A different boot id means the process belonged to an earlier boot, so it is gone whatever
    // the pid holds now.
    if (*boot != process.boot) return Liveness::gone;
    std::uint64_t start = 0;
    switch (start_of(process.pid, start)) {
        case Started::none: return Liveness::gone;
        case Started::unknown: return Liveness::unknown;
        // The same pid with a different start time means the pid now belongs to a newer process.
        case Started::at: return start == process.start ? Liveness::alive : Liveness::gone;
    }
    return Liveness::unknown;
}

}  // namespace kelo::platform
