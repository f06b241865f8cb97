// The most of an answer's body that a request takes: the client refuses a larger declared
// length before reading a byte of the body, and stops a body that grows past it as soon as it
// does, with a text that names what was too large: "{what} is larger than {size}", or
// "{what} ocupa más de {size}" for callers whose texts are Spanish.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelo::net {

struct HttpHeader;

enum class LimitLanguage { english, spanish };

// Every body held in memory without a limit of its own kind.
inline constexpr std::uint64_t kDefaultBodyLimit = std::uint64_t{4} << 20;

struct BodyLimit {
    std::uint64_t bytes = kDefaultBodyLimit;
    // The subject of the refusal ("The version manifest"); a literal, as it is not copied.
    // Empty: the response of the request's address.
    std::string_view what{};
    LimitLanguage language = LimitLanguage::english;
};

// "1 GiB", "64 KiB", "1500 bytes".
std::string byte_size_text(std::uint64_t bytes);

// The refusal of a body past `limit` for a request to `url`.
std::string body_limit_text(const BodyLimit& limit, std::string_view url);

// The Content-Length among the headers, when there is one and it is a number.
std::optional<std::uint64_t> declared_length(const std::vector<HttpHeader>& headers);

}  // namespace kelo::net
