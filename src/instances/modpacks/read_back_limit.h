// The files of an instance that the launcher reads back whole (options.txt, servers.dat, the
// content manifest), each only up to its reader's limit: a pack that would put a larger one
// there is refused at import, with a text that names the pack's entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelo::instances::modpacks {

// The most the launcher reads of the file at `target`; none for a file it does not read whole.
std::optional<std::uint64_t> read_back_limit(const std::filesystem::path& instance_dir,
                                             const std::filesystem::path& target);

// "{entry} ocupa más de {n} MiB", the entry's control characters escaped.
std::string read_back_refusal(std::string_view entry, std::uint64_t limit);

}  // namespace kelo::instances::modpacks
