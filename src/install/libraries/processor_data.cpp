/*
 * Builds the string map that installer processors use for their placeholders, expands "{KEY}"
 * placeholders with it, turns bracketed library coordinates into paths, and decides whether a
 * processor's outputs are already present. build_processor_data fills the map from fixed entries
 * and then from the profile's `data` object, passing each value through processor_data_value.
 * forge_processor_done expands every output path and expected hash with replace_data_placeholders.
 * It then looks for each file under the libraries directory that core::DataLayout derives from the
 * same `root`.
 */
#include "install/libraries/processor_data.h"

#include <system_error>
#include <utility>
#include <vector>

#include "base/digest.h"
#include "base/json.h"
#include "base/json_access.h"
#include "core/data_layout.h"
#include "install/libraries/maven_path.h"

namespace kelo::install {
namespace {

// Removes every leading and trailing copy of `c`, not just one: stripping "[[a]]" of '[' and then
// of ']' leaves "a".
std::string_view strip(std::string_view text, char c) {
    while (!text.empty() && text.front() == c) text.remove_prefix(1);
    while (!text.empty() && text.back() == c) text.remove_suffix(1);
    return text;
}

// A one-character text whose open and close are the same character counts: "'" is enclosed in
// quotes and strips to an empty literal.
bool enclosed(std::string_view text, char open, char close) {
    return !text.empty() && text.front() == open && text.back() == close;
}

Result<std::string> library_file(std::string_view reference, const std::filesystem::path& root) {
    // maven_path turns the bare coordinate into a path relative to the libraries directory; its
    // error is passed on unchanged.
    auto relative = maven_path(strip(strip(reference, '['), ']'));
    if (!relative) return fail(relative.error());
    return (core::DataLayout(root).libraries() / *relative).string();
}

}  // namespace

Result<std::string> processor_data_value(std::string_view value, const std::filesystem::path& root) {
    // The order matters: a bracketed value is a library before any other form is tried.
    if (enclosed(value, '[', ']')) return library_file(value, root);
    if (enclosed(value, '\'', '\'')) return std::string(strip(value, '\''));
    // Leading slashes are removed because `/` with an absolute right side would replace `root`:
    // "/data/client.lzma" becomes root/"data/client.lzma".
    if (value.starts_with("/data/")) {
        while (value.starts_with('/')) value.remove_prefix(1);
        return (root / value).string();
    }
    return std::string(value);
}

Result<ProcessorData> build_processor_data(const Json& profile, const std::filesystem::path& root) {
    const std::string* minecraft = json_text_member(profile, "minecraft");
    if (!minecraft) return fail("Invalid installer profile: no game version");
    // The fixed keys go in first, so a `data` key with the same name overwrites them.
    ProcessorData data;
    data["SIDE"] = "client";
    data["MINECRAFT_JAR"] = core::DataLayout(root).version_jar(*minecraft).string();
    data["ROOT"] = root.string();
    data["MINECRAFT_VERSION"] = *minecraft;
    data["LIBRARY_DIR"] = core::DataLayout(root).libraries().string();
    const auto entries = profile.find("data");
    // A profile without `data` gives only the fixed entries.
    if (entries == profile.end()) return data;
    if (!entries->is_object()) return fail("Invalid installer profile: data is not an object");
    for (const auto& [key, entry] : entries->items()) {
        const std::string* client = json_text_member(entry, "client");
        // An object with no `client` key is skipped; any other entry whose client value is not
        // read as text fails the whole build and names the key.
        if (!client) {
            if (entry.is_object() && !entry.contains("client")) continue;  // a server-only value
            return fail("Invalid installer profile: data " + key);
        }
        auto value = processor_data_value(*client, root);
        // A value that cannot be resolved, such as a bad coordinate, fails the whole build.
        if (!value) return fail(value.error());
        data[key] = std::move(*value);
    }
    return data;
}

std::string replace_data_placeholders(std::string_view text, const ProcessorData& data) {
    std::string out;
    out.reserve(text.size());
    // `at` is the start of text not yet copied to `out`.
    std::size_t at = 0;
    while (at < text.size()) {
        const auto open = text.find('{', at);
        if (open == std::string_view::npos) break;
        out.append(text.substr(at, open - at));
        const auto close = text.find('}', open + 1);
        // The key is the text between this '{' and the next '}', and it must be a known key to be
        // replaced.
        if (close != std::string_view::npos) {
            const auto found = data.find(text.substr(open + 1, close - open - 1));
            if (found != data.end()) {
                out += found->second;
                at = close + 1;
                continue;
            }
        }
        // An unknown or unclosed '{' is kept, and scanning resumes just after it, so an inner
        // brace can still match: "{{A}" with A=x gives "{x".
        out.push_back('{');
        at = open + 1;
    }
    // Appends what follows the last replacement, or the whole text when it holds no '{'.
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

// Only the bracketed form is resolved here; quoted and "/data/" arguments pass through as written.
Result<std::string> processor_argument(std::string_view text, const std::filesystem::path& root) {
    if (enclosed(text, '[', ']')) return library_file(text, root);
    return std::string(text);
}

bool processor_runs_on_client(const Json& processor) {
    const auto sides = processor.find("sides");
    // A missing or non-array `sides` means the processor runs on the client.
    if (sides == processor.end() || !sides->is_array()) return true;
    for (const auto& side : *sides)
        if (side == "client") return true;
    return false;
}

bool forge_processor_done(const Json& processor, const std::filesystem::path& root, const ProcessorData& data) {
    // A malformed processor reports not done, so the caller runs it.
    if (!processor.is_object()) return false;
    if (processor.contains("sides") && !processor["sides"].is_array()) return false;
    // A processor that is not for the client reports done, so it is skipped.
    if (!processor_runs_on_client(processor)) return true;

    // Pairs of an output path and its expected hash text; an empty hash means only existence is
    // checked.
    std::vector<std::pair<std::string, std::string>> outputs;
    if (const auto declared = processor.find("outputs"); declared != processor.end()) {
        if (!declared->is_object()) return false;
        for (const auto& [path, expected] : declared->items()) {
            if (!expected.is_string()) return false;
            outputs.emplace_back(path, replace_data_placeholders(expected.get<std::string>(), data));
        }
    }
    if (const auto args = processor.find("args"); args != processor.end()) {
        if (!args->is_array()) return false;
        for (std::size_t i = 0; i < args->size(); ++i) {
            const Json& arg = (*args)[i];
            // An output named by "--output" or "--out-jar" is checked for existence only. A
            // declared entry with the same text loses its hash; otherwise the path is added with
            // none.
            if (arg != "--output" && arg != "--out-jar") continue;
            // A flag that is last, or that is followed by a non-string, makes the processor not
            // done.
            if (i + 1 >= args->size() || !(*args)[i + 1].is_string()) return false;
            std::string path = replace_data_placeholders((*args)[i + 1].get<std::string>(), data);
            bool replaced = false;
            for (auto& output : outputs) {
                if (output.first != path) continue;
                output.second.clear();
                replaced = true;
            }
            if (!replaced) outputs.emplace_back(std::move(path), std::string());
        }
    }

    for (const auto& [path_text, expected_text] : outputs) {
        const std::string path = replace_data_placeholders(path_text, data);
        const std::string expected = replace_data_placeholders(expected_text, data);
        // With the `/` operator an absolute output path replaces the libraries directory, so it
        // stands for itself.
        const std::filesystem::path file = core::DataLayout(root).libraries() / path;  // absolute stays absolute
        std::error_code error;
        // The error_code overload makes an unreadable path count as missing instead of throwing.
        if (!std::filesystem::exists(file, error)) return false;
        // Only a 40-character expectation is hashed; an empty one, or one of any other length,
        // needs only existence.
        if (expected.size() != 40) continue;
        const auto actual = sha1_of_file(file);
        // A hash that cannot be read, or any difference in the exact text, including letter case,
        // means not done.
        if (!actual || *actual != expected) return false;
    }
    return true;
}

}  // namespace kelo::install
