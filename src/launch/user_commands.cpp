/*
 * Builds the player's command text and environment. Instance variables are expanded into hook text
 * while a small scanner follows the shell's quotes and backslashes, so each value is quoted to
 * suit its spot. Hooks run through the platform shell runner, and only their outcome is logged.
 * NAME=VALUE settings are pulled piece by piece from free text, and a wrapper command is put in
 * front of the game's command.
 */
#include "launch/user_commands.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "base/unicode_space.h"
#include "base/utf8.h"
#include "platform/run_command.h"

namespace kelo::launch {
namespace {

bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// A shell-style variable name: "_A1" passes, while "1A", "A-B" and the empty name fail.
bool is_variable_name(std::string_view name) {
    if (name.empty() || !is_name_start(name[0])) return false;
    for (const char c : name)
        if (!is_name_char(c)) return false;
    return true;
}

}  // namespace

std::string shell_quote(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        // A quote cannot appear inside '...', so it closes the quotes, adds an escaped quote and
        // reopens them: it's becomes 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    out += '\'';
    return out;
}

namespace {

// Where the hook's own text stands at a point: outside quotes, or inside '...' or "...".
enum class QuoteState { none, single, double_quoted };

// The value as text that the shell reads back unchanged at that point.
std::string quoted_for(QuoteState state, std::string_view value) {
    std::string out;
    switch (state) {
        case QuoteState::none: return shell_quote(value);
        case QuoteState::single:
            // The hook's own quotes stay open around the value, so a quote in the value is written
            // as close, escaped quote, reopen.
            for (const char c : value) out += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
            return out;
        case QuoteState::double_quoted:
            for (const char c : value) {
                // Inside "..." only these four characters keep a special meaning, so a backslash
                // before each makes the shell read them literally.
                if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
                out += c;
            }
            return out;
    }
    return out;
}

// Copies `text` of the hook's own and follows its quotes and escapes.
void copy_hook_text(std::string_view text, QuoteState& state, bool& escaped, std::string& out) {
    for (const char c : text) {
        out += c;
        // A backslash takes only the next character, and a quote after it does not change the
        // state; inside '...' a backslash is plain text, so that branch comes first.
        if (escaped) {
            escaped = false;
        } else if (state == QuoteState::single) {
            if (c == '\'') state = QuoteState::none;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            state = state == QuoteState::double_quoted ? QuoteState::none : QuoteState::double_quoted;
        } else if (c == '\'' && state == QuoteState::none) {
            state = QuoteState::single;
        }
    }
}

}  // namespace

std::string expand_instance_variables(std::string_view command, std::string_view version_id,
                                      const std::filesystem::path& instance_dir, std::string_view java_path,
                                      std::string_view jvm_arguments) {
    const std::string folder = utf8_lossy(instance_dir.string());
    // Longer names first where one name starts another ($INST_JAVA_ARGS, $INST_JAVA).
    const std::pair<std::string_view, std::string_view> variables[] = {
        {"$INST_NAME", version_id}, {"$INST_ID", version_id},           {"$INST_DIR", folder},
        {"$INST_MC_DIR", folder},   {"$INST_JAVA_ARGS", jvm_arguments}, {"$INST_JAVA", java_path},
    };
    std::string out;
    QuoteState state = QuoteState::none;
    bool escaped = false;
    std::size_t at = 0;
    // Text before each "$INST_" is passed through copy_hook_text so the quote state and escape
    // flag are current when a variable is met.
    while (at < command.size()) {
        const auto next = command.find("$INST_", at);
        if (next == std::string_view::npos) break;
        copy_hook_text(command.substr(at, next - at), state, escaped, out);
        at = next;
        // A backslash just before the "$" leaves the name as written. Otherwise the first table
        // entry that matches wins, which is why $INST_JAVA_ARGS is listed before $INST_JAVA.
        const auto variable = escaped ? std::end(variables)
                                      : std::find_if(std::begin(variables), std::end(variables), [&](const auto& v) {
                                            return command.substr(at).starts_with(v.first);
                                        });
        // With no known name, only the "$" is copied and at moves one step, so the next search
        // starts after it and the name's letters are copied as plain text.
        if (variable == std::end(variables)) {
            copy_hook_text(command.substr(at, 1), state, escaped, out);
            ++at;
            continue;
        }
        // For `echo "$INST_DIR"` with folder a"b, the state is double_quoted and the output is
        // `echo "a\"b"`. The value is not fed to copy_hook_text, so the quote state is not changed
        // by it.
        out += quoted_for(state, variable->second);
        at += variable->first.size();
    }
    // The text after the last "$INST_" goes through the scanner too, although the final state is
    // not used.
    copy_hook_text(command.substr(at), state, escaped, out);
    return out;
}

void run_hook_command(std::string_view command, const std::filesystem::path& folder) {
    // The shell runner gives either the exit code or an error; neither is passed back to the
    // caller.
    auto code = platform::run_shell_command(command, folder);
    if (code) {
        std::cout << "[HOOK] '" << command << "' exited with exit code: " << *code << "\n" << std::flush;
    } else {
        std::cerr << "[HOOK] Failed to run '" << command << "': " << code.error() << "\n" << std::flush;
    }
}

std::optional<std::pair<std::string, std::string>> next_environment_variable(std::string_view& rest) {
    // An empty piece is never usable, so an empty rest holds no further pair.
    while (!rest.empty()) {
        // Line feeds and commas both end a piece, so a value cannot contain a comma.
        const auto end = rest.find_first_of("\n,");
        const std::string_view piece = rest.substr(0, end);
        // rest is advanced before the piece is checked, so a skipped piece is consumed as well and
        // the loop moves on.
        if (end == std::string_view::npos) rest = {};
        else rest.remove_prefix(end + 1);
        const auto equals = piece.find('=');
        // The name ends at the first "=", so "A=b=c" gives name A and value "b=c".
        if (equals == std::string_view::npos) continue;
        const std::string_view name = trim_unicode(piece.substr(0, equals));
        if (!is_variable_name(name)) continue;
        // For "A=1, B = 2\nbad", the calls return (A, "1"), then (B, "2"), then none, since "bad"
        // has no "=".
        return std::pair<std::string, std::string>(name, trim_unicode(piece.substr(equals + 1)));
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> parse_environment_variables(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string_view rest = text;
    while (auto pair = next_environment_variable(rest)) pairs.push_back(std::move(*pair));
    return pairs;
}

platform::Command wrap_command(std::string_view wrapper, const platform::Command& game) {
    // The program ends at the first plain space, while the remaining words are split on any
    // Unicode whitespace.
    const auto space = wrapper.find(' ');
    platform::Command wrapped;
    wrapped.program = std::string(wrapper.substr(0, space));
    // With wrapper "nice -n 5" and game "java -jar x", the program is nice and the args are -n, 5,
    // java, -jar, x.
    if (space != std::string_view::npos) wrapped.args = split_unicode_whitespace(wrapper.substr(space + 1));
    wrapped.args.push_back(game.program.string());
    wrapped.args.insert(wrapped.args.end(), game.args.begin(), game.args.end());
    wrapped.working_dir = game.working_dir;
    // Only environment changes whose value tests true are copied; the others are left out of the
    // wrapped command.
    for (const auto& change : game.environment)
        if (change.value) wrapped.environment.push_back(change);
    return wrapped;
}

}  // namespace kelo::launch
