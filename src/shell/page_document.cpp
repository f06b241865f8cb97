/*
 * Builds the application's page by copying an embedded document and inserting a
 * Content-Security-Policy meta tag at the start of its head. The policy text is escaped so it fits
 * inside a double-quoted attribute.
 */
#include "shell/page_document.h"

#include <algorithm>
#include <cctype>

namespace kelo::shell {

namespace {

// Only these four characters are replaced with entities; every other byte, including a single
// quote, is copied as it is.
std::string attribute_text(std::string_view text) {
    std::string quoted;
    for (char c : text) {
        switch (c) {
            case '&': quoted += "&amp;"; break;
            case '"': quoted += "&quot;"; break;
            case '<': quoted += "&lt;"; break;
            case '>': quoted += "&gt;"; break;
            default: quoted += c;
        }
    }
    return quoted;
}

// Where the head's content begins: after `<head ...>`, matched without regard to case; the
// document's start when it has no head.
std::size_t head_content_start(std::string_view document) {
    // tolower maps each byte to exactly one byte, so every offset found in the lowered copy also
    // holds in the original document.
    std::string lowered(document);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::size_t at = lowered.find("<head"); at != std::string::npos; at = lowered.find("<head", at + 1)) {
        // The character after "<head" must be '>' or whitespace, so "<header>" is skipped. A
        // "<head" at the very end reads as '\0' and is skipped as well.
        const char next = at + 5 < lowered.size() ? lowered[at + 5] : '\0';
        if (next != '>' && !std::isspace(static_cast<unsigned char>(next))) continue;  // <header>
        const auto close = lowered.find('>', at);
        // A "<head" with no closing '>' anywhere after it places the tag at the very start of the
        // document.
        return close == std::string::npos ? 0 : close + 1;
    }
    return 0;
}

}  // namespace

std::string policy_meta_tag(std::string_view policy) {
    return "<meta http-equiv=\"Content-Security-Policy\" content=\"" + attribute_text(policy) + "\">";
}

std::optional<std::string> page_document(const AssetTable& assets, std::string_view path, std::string_view policy) {
    auto bytes = assets.get(path);
    if (!bytes) return std::nullopt;
    std::string document(bytes->begin(), bytes->end());
    document.insert(head_content_start(document), policy_meta_tag(policy));
    return document;
}

}  // namespace kelo::shell
