/*
 * Thin wrappers over whole-file reads, JSON parsing, atomic writes and folder creation, which add
 * the path to each failure text as "{path}: {error}".
 */
#include "install/document_file.h"

#include <system_error>

#include "base/atomic_file.h"
#include "base/json.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/os_error.h"
#include "base/whole_file.h"

namespace kelo::install {
namespace {

std::string path_error(const std::filesystem::path& path, const std::string& text) {
    return path.string() + ": " + text;
}
}  // namespace

Result<std::string> read_text_file(const std::filesystem::path& path) {
    // The read is capped at kDocumentLimit, 32 MiB.
    auto text = read_whole_file(path, {.size_limit = kDocumentLimit});
    if (!text) return fail(path_error(path, text.error()));
    return text;
}

// Parse failures carry no path here; read_document adds it.
Result<Json> parse_document(std::string_view text) { return parse_json(text); }

Result<Json> read_document(const std::filesystem::path& path) {
    KELO_TRY_ASSIGN(const auto text, read_text_file(path));
    auto document = parse_document(text);
    if (!document) return fail(path_error(path, document.error()));
    return document;
}

Result<void> write_document(const std::filesystem::path& path, const Json& document) {
    auto written = write_file_atomically(path, write_json_compact(document));
    if (!written) return fail(path_error(path, written.error()));
    return success();
}

// With sorted keys, the same document always gives the same bytes.
Result<void> write_sorted_document(const std::filesystem::path& path, const Json& document) {
    auto written = write_file_atomically(path, write_json_sorted(document));
    if (!written) return fail(path_error(path, written.error()));
    return success();
}

Result<void> create_folders(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // An existing folder is not an error; e.g. for "a/b" with "a" present, only "b" is made.
    if (error) return fail(path_error(path, os_error_text(error)));
    return success();
}

bool path_exists(const std::filesystem::path& path) {
    std::error_code error;
    // Any error during the check counts as not existing.
    return std::filesystem::exists(path, error);
}

}  // namespace kelo::install
