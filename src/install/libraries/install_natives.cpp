/*
 * Collects the native jars still to unpack from the version document and, when it is an object,
 * the loader profile. Each jar is then handled in turn: it is downloaded, unpacked into the
 * version's natives folder and deleted, and the unpacked files are recorded under the jar's
 * coordinate. The record is a JSON object loaded from the natives folder at the start and written
 * back, sorted, once after the last jar.
 */
#include "install/libraries/install_natives.h"

#include <system_error>

#include "base/json.h"
#include "core/data_layout.h"
#include "install/document_file.h"
#include "install/download_file.h"
#include "install/libraries/library_artifacts.h"
#include "install/libraries/native_libraries.h"
#include "install/progress_stage.h"

namespace kelo::install {
namespace {

Json load_record(const std::filesystem::path& file) {
    // A missing, unreadable or non-object record starts over as an empty object instead of failing
    // the step.
    if (!path_exists(file)) return Json::object();
    auto record = read_document(file);
    return record && record->is_object() ? std::move(*record) : Json::object();
}

}  // namespace

Result<void> install_natives(Launcher& l, const InstallServices& s) {
    const std::filesystem::path natives = core::DataLayout(l.root_dir).natives_dir(l.mc_version);
    auto jobs = native_library_entries(libraries_of(l.version_document), natives);
    if (!jobs) return fail(jobs.error());
    if (l.loader_profile.is_object()) {
        auto more = native_library_entries(libraries_of(l.loader_profile), natives);
        if (!more) return fail(more.error());
        append_new_jobs(*jobs, std::move(*more));
    }
    set_progress_stage(l, "checking_natives", jobs->size());
    // The stage is posted with total 0 even when nothing is left to do.
    if (jobs->empty()) return success();

    const std::filesystem::path record_file = natives / kNativesRecord;
    Json record = load_record(record_file);
    for (const auto& job : *jobs) {
        KELO_TRY(create_folders(job.path.parent_path()));
        KELO_TRY(download_file(s.client, job.url, job.path, job.hash, 3));
        auto files = extract_native_jar(job.path, natives);
        std::error_code ignored;
        // The jar is removed before the unpack result is checked, so it is gone whether unpacking
        // worked or not.
        std::filesystem::remove(job.path, ignored);
        if (!files) return fail(files.error());
        Json entry = Json::array();
        for (const auto& file : *files) entry.push_back({{"hash", file.hash}, {"path", file.path}});
        record[job.name] = std::move(entry);
        l.stage_progress.stage = "extracting_natives";
        l.stage_progress.detail = job.name;
        ++l.stage_progress.current;
        l.progress_sender.send(l.stage_progress);
    }
    KELO_TRY(create_folders(natives));
    return write_sorted_document(record_file, record);
}

}  // namespace kelo::install
