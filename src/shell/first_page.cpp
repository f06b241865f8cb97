/*
 * Splices a Content-Security-Policy meta element into an HTML document just after its opening head
 * tag. `first_page` reads the document's bytes from the asset table and feeds them to that splice.
 */
#include "shell/first_page.h"

#include "shell/asset_table.h"

namespace kelo::shell {

namespace {

// Escapes &, double quote and < one character at a time for a double-quoted attribute; single
// quotes and everything else pass through.
std::string attribute_text(std::string_view value) {
    std::string out;
    for (const char c : value) {
        if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else if (c == '<') out += "&lt;";
        else out += c;
    }
    return out;
}

// Where the head's content begins: just past `<head>` or `<head ...>`, in any letter case.
std::optional<std::size_t> head_content(std::string_view html) {
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        // Five characters after '<': four for the name and one to tell `<head>` or `<head ...>`
        // from names like `<header>`.
        const auto tag = html.substr(at + 1, 5);
        // Fewer than five characters left means no later '<' can match either, so the search ends.
        if (tag.size() < 5) return std::nullopt;
        bool head = true;
        // OR-ing 0x20 folds ASCII capitals to lower case, so HEAD and Head match too.
        for (std::size_t i = 0; i < 4; ++i) head = head && (tag[i] | 0x20) == "head"[i];
        if (!head || (tag[4] != '>' && tag[4] != ' ' && tag[4] != '\t' && tag[4] != '\n')) continue;
        // The next '>' closes the tag, so `<head lang="en">` gives the index just past its '>'.
        const auto end = html.find('>', at);
        if (end == std::string_view::npos) return std::nullopt;
        return end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> with_policy_element(std::string_view html, std::string_view policy) {
    const auto at = head_content(html);
    if (!at) return std::nullopt;
    // Example: for `<html><head><title>` the cut falls after `<head>`, and the meta element lands
    // before `<title>`.
    std::string out(html.substr(0, *at));
    out += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
    out += attribute_text(policy);
    out += "\">";
    out += html.substr(*at);
    return out;
}

std::optional<std::string> first_page(const AssetTable& assets, std::string_view path, std::string_view policy) {
    const auto bytes = assets.get(path);
    if (!bytes) return std::nullopt;
    // The asset bytes are viewed as characters in place; the only copy is made inside
    // with_policy_element.
    return with_policy_element(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), policy);
}

}  // namespace kelo::shell
