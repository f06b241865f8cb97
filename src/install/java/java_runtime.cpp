/*
 * Finds or fetches a Java program for a game version. ensure_java_runtime tries three sources in
 * order: a runtime already downloaded into jre/<major>, then installed programs whose probed major
 * equals the required one, then download_java_runtime. The download streams an Adoptium archive
 * into a temporary file, extracts it into a temporary sibling folder, and renames that folder into
 * jre/<major>. Progress calls and the stderr lines from report happen only on the download path.
 */
#include "install/java/java_runtime.h"

#include <iostream>
#include <system_error>

#include "archive/archive_reader.h"
#include "archive/extract.h"
#include "base/os_error.h"
#include "base/temporary_sibling.h"
#include "core/data_layout.h"
#include "install/document_file.h"
#include "install/java/java_requirement.h"
#include "net/file_answer.h"
#include "net/status_text.h"

namespace kelo::install {
namespace {

bool matches(const std::string& java, std::uint32_t required, const SearchPath& path) {
    // The match is exact: a Java 21 program is rejected for a version that needs 17.
    auto major = probe_java_major(java, path);
    return major && *major == required;
}

std::optional<std::string> installed_java(const JavaSearch& search, std::uint32_t required) {
    if (search.java_home) {
        auto program = std::filesystem::path(*search.java_home) / "bin" / kJavaProgram;
        // JAVA_HOME is tried first, and the first program that matches wins.
        if (path_exists(program) && matches(program.string(), required, search.path)) return program.string();
    }
    for (const auto& base : search.system_folders) {
        std::error_code error;
        std::filesystem::directory_iterator it(base, error), end;
        // Only the direct entries of each system folder are tried, each as an installation with
        // bin/java. A folder that cannot be listed is skipped.
        for (; !error && it != end; it.increment(error)) {
            auto program = it->path() / "bin" / kJavaProgram;
            if (path_exists(program) && matches(program.string(), required, search.path)) return program.string();
        }
    }
    // The bare name is tried last and resolved through search.path.
    if (matches(std::string(kJavaProgram), required, search.path)) return std::string(kJavaProgram);
    return std::nullopt;
}

void tell(const JavaProgress& progress, std::string_view status, double fraction) {
    // An empty progress function is allowed and simply not called.
    if (progress) progress(status, fraction);
}

Error report(std::string_view line, std::string text) {
    // The printed line carries the prefix, but the returned Error holds only the text.
    std::cerr << line << text << '\n';
    return fail(std::move(text));
}

void remove_quietly(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

}  // namespace

std::string_view adoptium_architecture() {
#if defined(__x86_64__)
    return "x64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "x86";
#else
    // Other architectures fall back to the x64 name.
    return "x64";
#endif
}

net::ClientSettings java_download_client_settings() {
    net::ClientSettings settings;
    settings.connect_timeout = std::chrono::seconds(30);
    settings.low_speed = net::LowSpeedLimit{1024, std::chrono::seconds(60)};
    return settings;
}

JavaDownload adoptium_download(std::string adoptium_base) {
    JavaDownload download;
    download.adoptium_base = std::move(adoptium_base);
    download.architecture = std::string(adoptium_architecture());
    download.client = java_download_client_settings();
    return download;
}

std::string adoptium_runtime_url(const JavaDownload& download, std::uint32_t major) {
    // With base B, major 17, os linux and architecture x64, this gives
    // B/v3/binary/latest/17/ga/linux/x64/jre/hotspot/normal/eclipse.
    return download.adoptium_base + "/v3/binary/latest/" + std::to_string(major) + "/ga/" + download.os + "/" +
           download.architecture + "/jre/hotspot/normal/eclipse";
}

Result<std::string> download_java_runtime(std::uint32_t major, const std::filesystem::path& data_dir,
                                          const JavaDownload& download, const JavaProgress& progress) {
    tell(progress, "downloading_java", 0.1);
    const auto jre = core::DataLayout(data_dir).jre();
    const auto home = jre / std::to_string(major);
    std::error_code error;
    // Only jre is created, not home: the temporary file and folder are siblings of home inside
    // jre.
    std::filesystem::create_directories(jre, error);
    if (error) return fail(os_error_text(error));

    auto client = net::HttpClient::create(download.client);
    if (!client) return report("Java download failed: ", client.error());
    // Streamed to a file of this download's own beside the runtime's folder, never held whole.
    auto file = TemporarySibling::create(home, 0600);
    if (!file) return fail(file.error());
    net::HttpRequest request;
    request.url = adoptium_runtime_url(download, major);
    request.body_limit = {download.archive_limit, "The Java runtime archive"};
    const net::FileAnswer sent = net::send_to_file(*client, request, *file);
    // A failure to write the local file is returned before any HTTP outcome is looked at, and it
    // is not printed.
    if (!sent.write_error.empty()) return fail(sent.write_error);
    const auto& answer = sent.result;
    if (!answer) {
        // A body error, such as exceeding archive_limit, gets its own prefix.
        if (answer.error_kind() == net::HttpErrorKind::body) return report("Failed to read bytes: ", answer.error());
        return report("Java download failed: ", answer.error());
    }
    // Any status outside 2xx fails, and the downloaded body goes with the temporary file.
    if (answer->status < 200 || answer->status > 299)
        return report("", "HTTP Error: " + net::status_line_text(answer->status));

    tell(progress, "extracting_java", 0.5);
    auto archive = archive::ArchiveReader::open_file(file->path(), "the Java runtime archive");
    if (!archive) return report("Failed to open Java archive: ", archive.error());
    // Filled under a name of this download's own, so downloads of one runtime at once never
    // share a folder.
    auto staging = TemporaryFolder::create(home);
    if (!staging) return fail(staging.error());
    if (auto extracted = archive::extract_archive(*archive, staging->path()); !extracted)
        return report("Zip extraction failed: ", extracted.error());
    auto program = find_file_named(staging->path(), kJavaProgram);
    if (!program) return fail("Failed to find java executable after extraction");
    // The program's place inside the runtime is taken before the commit, because staging's path no
    // longer holds the files after the rename.
    const auto relative = program->lexically_relative(staging->path());
    // Another download of the same runtime that finished first is taken as it is.
    if (auto finished = find_file_named(home, kJavaProgram)) return finished->string();
    // A home that exists without a java program is removed so the rename can take its name.
    remove_quietly(home);
    if (auto placed = staging->commit(); !placed) {
        // A commit that failed because another download placed home in the meantime still yields
        // that runtime's program.
        if (auto finished = find_file_named(home, kJavaProgram)) return finished->string();
        return fail(placed.error());
    }
    // For example, jre/17/jdk-17.0.9+9-jre/bin/java when the archive has one top folder.
    return (home / relative).string();
}

Result<std::string> ensure_java_runtime(std::string_view version_id, const JavaSearch& search,
                                        const JavaDownload& download, const JavaProgress& progress) {
    const auto required = required_java_major(search.data_dir, version_id);
    const auto home = core::DataLayout(search.data_dir).jre() / std::to_string(required);
    // A downloaded runtime is taken without being probed.
    if (path_exists(home)) {
        // A home without a java program falls through to the installed search, and then to a
        // download that replaces it.
        if (auto program = find_file_named(home, kJavaProgram)) return program->string();
    }
    if (auto installed = installed_java(search, required)) return *installed;
    return download_java_runtime(required, search.data_dir, download, progress);
}

Result<std::string> ensure_system_java_runtime(std::string_view version_id, const std::filesystem::path& data_dir,
                                               const net::Endpoints& endpoints, const JavaProgress& progress) {
    // The search and download settings are built fresh on every call.
    return ensure_java_runtime(version_id, system_java_search(platform::SystemEnvironment(), data_dir),
                               adoptium_download(endpoints.base(net::Endpoint::adoptium)), progress);
}

}  // namespace kelo::install
