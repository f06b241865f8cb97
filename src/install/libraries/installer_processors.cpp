/*
 * Runs the processors listed in an installer profile. Each processor names a jar and a class path
 * by library coordinate and becomes a Java command: its main class is read from that jar's
 * manifest, and its arguments have their data placeholders filled from the profile's data. Before
 * a processor starts, every jar on its class path is checked against the SHA-1 that the profile's
 * own libraries list gives for it. Processors run one after another and each is waited on; a run
 * counts only when it exits with 0 and its outputs are then in place.
 */
#include "install/libraries/installer_processors.h"

#include <map>
#include <optional>

#include "archive/archive_reader.h"
#include "base/digest.h"
#include "base/json.h"
#include "base/utf8.h"
#include "core/data_layout.h"
#include "install/launcher_error.h"
#include "install/libraries/classpath.h"
#include "install/libraries/maven_path.h"
#include "install/libraries/processor_data.h"
#include "platform/process.h"

namespace kelo::install {
namespace {

using Hashes = std::map<std::string, std::string, std::less<>>;

// Coordinate → SHA-1 of the profile's libraries that give one.
Hashes library_hashes(const Json& profile) {
    Hashes hashes;
    const auto libraries = profile.find("libraries");
    if (libraries == profile.end() || !libraries->is_array()) return hashes;
    for (const Json& library : *libraries) {
        if (!library.is_object() || !library.contains("name") || !library["name"].is_string()) continue;
        const Json* sha1 = nullptr;
        if (const auto d = library.find("downloads"); d != library.end() && d->is_object())
            if (const auto a = d->find("artifact"); a != d->end() && a->is_object())
                if (const auto h = a->find("sha1"); h != a->end() && h->is_string()) sha1 = &*h;
        // Only a 40-character text SHA-1 is kept; an entry with a shorter or longer one is left
        // out, and its jar goes unchecked.
        if (sha1 && sha1->get_ref<const std::string&>().size() == 40) hashes[library["name"]] = *sha1;
    }
    return hashes;
}

Result<void> check_library_hash(const std::filesystem::path& root, const std::string& coordinate,
                                const Hashes& hashes) {
    const auto expected = hashes.find(coordinate);
    // A coordinate the profile gives no hash for, or a jar not on disk, passes here; only a
    // present jar with a known hash is read and compared.
    if (expected == hashes.end()) return success();
    auto relative = maven_path(coordinate);
    if (!relative) return fail(relative.error());
    const std::filesystem::path file = core::DataLayout(root).libraries() / *relative;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return success();
    auto actual = sha1_of_file(file);
    if (!actual) return fail(actual.error());
    if (*actual != expected->second) return fail("Processor library does not match its hash: " + file.string());
    return success();
}

const std::string* text(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    // Returns null for a missing or non-text member; the pointer refers into `object`, so it lives
    // only as long as that Json.
    return found != object.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

Result<platform::Command> processor_command(const Launcher& l, const Json& processor, const ProcessorData& data,
                                            const Hashes& hashes, std::string& main_class) {
    const std::string* jar = text(processor, "jar");
    if (!jar) return fail("Invalid installer processor: no jar");
    Json classpath = Json::array();
    if (const auto entries = processor.find("classpath"); entries != processor.end()) {
        if (!entries->is_array()) return fail("Invalid installer processor: class path is not a list");
        for (const Json& entry : *entries) {
            if (!entry.is_string()) return fail("Invalid installer processor: class path entry");
            classpath.push_back(entry);
        }
    }
    // The processor's own jar goes last on the class path, after any listed entries, and is
    // hash-checked with them.
    classpath.push_back(*jar);
    for (const Json& entry : classpath) KELO_TRY(check_library_hash(l.root_dir, entry.get<std::string>(), hashes));

    auto relative = maven_path(*jar);
    if (!relative) return fail(relative.error());
    // The main class comes from the jar's manifest, not from the profile, and is passed back
    // through `main_class` for the progress message.
    auto found_main = jar_main_class(core::DataLayout(l.root_dir).libraries() / *relative);
    if (!found_main) return fail(found_main.error());
    main_class = *found_main;
    auto paths = build_classpath(l.root_dir, classpath);
    if (!paths) return fail(paths.error());

    platform::Command command;
    command.program = l.java_path;
    command.working_dir = l.root_dir;
    command.arg("-cp").arg(join_classpath(*paths)).arg(main_class);
    if (const auto args = processor.find("args"); args != processor.end()) {
        if (!args->is_array()) return fail("Invalid installer processor: arguments are not a list");
        for (const Json& arg : *args) {
            if (!arg.is_string()) return fail("Invalid installer processor: argument is not text");
            // Each argument first has its data placeholders replaced and then goes through
            // processor_argument with the root folder; a failure there stops the whole command.
            auto value = processor_argument(replace_data_placeholders(arg.get<std::string>(), data), l.root_dir);
            if (!value) return fail(value.error());
            command.arg(std::move(*value));
        }
    }
    return command;
}

}  // namespace

Result<std::string> jar_main_class(const std::filesystem::path& jar) {
    auto reader = archive::ArchiveReader::open_file(jar);
    if (!reader) return fail(reader.error());
    // A manifest is a few KiB; a larger one is refused unread past the limit.
    constexpr std::size_t kManifestLimit = std::size_t{4} << 20;
    std::optional<std::string> manifest;
    bool too_large = false;
    KELO_TRY(
        reader->visit([&](const archive::EntryInfo& info, archive::EntryStream& stream) -> Result<archive::Visit> {
            if (info.name != "META-INF/MANIFEST.MF") return archive::Visit::next;
            // read_up_to gives no value when the entry is larger than the limit; `too_large` tells
            // that apart from a missing manifest, since both leave `manifest` empty.
            KELO_TRY_ASSIGN(manifest, stream.read_up_to(kManifestLimit));
            too_large = !manifest;
            // The visit stops at the first manifest entry, so a later entry with the same name is
            // not read.
            return archive::Visit::stop;
        }));
    if (too_large) return fail(jar.string() + " has a META-INF/MANIFEST.MF larger than 4 MiB");
    if (!manifest) return fail(jar.string() + " has no META-INF/MANIFEST.MF");
    if (!is_valid_utf8(*manifest)) return fail("stream did not contain valid UTF-8");
    std::string_view rest = *manifest;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Only a line starting with exactly "Main-Class: " matches, and its 12-character prefix is
        // cut off; both \n and \r\n endings are accepted, so "Main-Class: a.B\r\n" gives "a.B".
        if (line.starts_with("Main-Class: ")) return std::string(line.substr(12));
        // The last line need not end in a newline.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return fail(jar.string() + " names no Main-Class in its manifest");
}

Result<void> run_installer_processors(Launcher& l) {
    const Json& profile = l.installer_profile;
    if (!profile.is_object()) return fail("Invalid installer profile");
    // The data is built before the processor list is looked at, so a profile with bad data fails
    // even when it has no processors.
    auto data = build_processor_data(profile, l.root_dir);
    if (!data) return fail(data.error());
    const auto found = profile.find("processors");
    if (found == profile.end()) return success();
    if (!found->is_array()) return fail("Invalid installer profile: processors are not a list");
    const Json& processors = *found;

    bool all_done = true;
    for (const Json& processor : processors)
        all_done = all_done && forge_processor_done(processor, l.root_dir, *data);
    if (all_done) return success();

    // The total is the length of the whole list, while the posted count rises only for processors
    // that actually run.
    const std::uint64_t total = processors.size();
    l.progress_sender.send(StageProgress{"post_processing", {}, total, 0});
    const Hashes hashes = library_hashes(profile);
    std::uint64_t run = 0;
    for (const Json& processor : processors) {
        if (!processor.is_object()) return fail("Invalid installer processor");
        // Processors marked as not for the client are passed over without a message.
        if (!processor_runs_on_client(processor)) continue;
        std::string main_class;
        auto command = processor_command(l, processor, *data, hashes, main_class);
        if (!command) return fail(command.error());
        auto process = platform::spawn(*command);
        if (!process) return fail(process.error());
        auto code = process->wait();
        if (!code) return fail(code.error());
        if (*code != 0 || !forge_processor_done(processor, l.root_dir, *data))
            return Error(LauncherError("Processor failed"));
        l.progress_sender.send(StageProgress{"post_processing", main_class, total, ++run});
    }
    return success();
}

}  // namespace kelo::install
