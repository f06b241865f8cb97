/*
 * Builds the Java search roots from an environment and offers two folder walks: find_file_named, a
 * first-match search used on downloaded runtimes, and find_java_executables, a depth-limited
 * collector used to list installations. Both skip filesystem errors, so a folder that cannot be
 * read just adds nothing.
 */
#include "install/java/java_search.h"

#include <system_error>

#include "base/utf8.h"
#include "platform/user_folders.h"

namespace kelo::install {
namespace {

constexpr unsigned kMaxDepth = 4;

std::optional<std::string> utf8_variable(const platform::Environment& environment, std::string_view name) {
    auto value = environment.get(name);
    // A variable that is not valid UTF-8 is treated as unset.
    if (!value || !is_valid_utf8(*value)) return std::nullopt;
    return value;
}

bool is_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

JavaSearch system_java_search(const platform::Environment& environment, std::filesystem::path data_dir) {
    JavaSearch search;
    search.data_dir = std::move(data_dir);
    search.java_home = utf8_variable(environment, "JAVA_HOME");
    search.system_folders = {"/usr/lib/jvm", "/opt"};
    if (auto home = platform::home_dir(environment)) search.user_folders.push_back(*home / ".jdks");
    search.path = utf8_variable(environment, "PATH");
    return search;
}

std::optional<std::filesystem::path> find_file_named(const std::filesystem::path& folder, std::string_view name) {
    std::vector<std::filesystem::path> stack{folder};
    while (!stack.empty()) {
        auto current = std::move(stack.back());
        stack.pop_back();
        std::error_code error;
        std::filesystem::directory_iterator it(current, error), end;
        for (; !error && it != end; it.increment(error)) {
            std::error_code kind_error;
            auto kind = it->symlink_status(kind_error).type();
            // An entry whose type cannot be read is skipped rather than failing the search.
            if (kind_error) continue;
            // symlink_status does not follow links, so a link to a folder is never entered and
            // linked cycles cannot loop.
            if (kind == std::filesystem::file_type::directory) {
                stack.push_back(it->path());
            } else if (it->path().filename() == name && is_file(it->path())) {
                return it->path();
            }
        }
    }
    return std::nullopt;
}

void find_java_executables(const std::filesystem::path& folder, unsigned depth,
                           std::vector<std::filesystem::path>& found) {
    std::error_code error;
    // The root is depth 0, so with kMaxDepth 4 folders up to four levels below it are checked;
    // /usr/lib/jvm/x/bin/java is found at depth 1.
    if (depth > kMaxDepth || !std::filesystem::is_directory(folder, error)) return;
    auto program = folder / "bin" / kJavaProgram;
    // The folder's own bin/java is recorded before its subfolders are walked, so a runtime nested
    // inside another, such as a jre inside a JDK, is also listed.
    if (is_file(program)) found.push_back(program);
    std::filesystem::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code kind_error;
        // is_directory follows links, unlike find_file_named, so linked folders are walked and
        // only the depth limit bounds them.
        if (it->is_directory(kind_error)) find_java_executables(it->path(), depth + 1, found);
    }
}

}  // namespace kelo::install
