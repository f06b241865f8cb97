#include "instances/modpacks/modpack_id.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <vector>

#include "base/held_file.h"
#include "base/os_error.h"
#include "base/random_tag.h"
#include "base/temporary_sibling.h"
#include "base/utf8.h"
#include "core/data_layout.h"
#include "core/import_marker.h"

namespace kelo::instances::modpacks {
namespace {

namespace fs = std::filesystem;

// The final component without its last extension; a name whose only "." leads is its own
// stem. Empty when there is no final name.
std::string_view file_stem(std::string_view name) {
    while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name == "." || name == "..") return {};
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}

bool is_id_character(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// Lower-cased as full Unicode lower-casing would leave it for the id: the only characters
// outside ASCII whose lower case holds an ASCII letter are U+0130 ("i" and a combining dot)
// and the Kelvin sign ("k"); every other one stays a single character outside the id's set.
void append_lowered(std::string& out, char32_t c) {
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    if (c == U'\u212A') c = 'k';
    if (c == U'\u0130') {
        out += "i-";
        return;
    }
    out += is_id_character(c) ? static_cast<char>(c) : '-';
}

// Anything there, a plain file or a dangling link included, takes the id.
bool taken(const fs::path& path) {
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    return !error && status.type() != fs::file_type::not_found;
}

constexpr std::size_t kStagingTagDigits = 16;
// Random names hardly ever meet; a few tries cover a planted name or two.
constexpr int kStagingAttempts = 8;

// An instance folder made whole before it has its name: a held folder among the instances,
// named as a temporary sibling of the first id (`<base>.<16 hex digits>.tmp`), holding its held
// marker. Dropped before it is placed, it goes with what it holds.
class StagedInstance {
public:
    static Result<StagedInstance> create(const core::DataLayout& layout, const std::string& base) {
        HeldEntry made = make_held_entry(
            [&] {
                fs::path path = layout.instance(base).root();
                path += "." + random_tag(kStagingTagDigits) + ".tmp";
                return path;
            },
            [](const fs::path& path, UniqueFd& fd) {
                if (::mkdir(path.c_str(), 0755) != 0) return errno == EEXIST ? kNameTaken : errno;
                fd = UniqueFd{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW)};
                if (fd) return 0;
                const int error = errno;
                if (error == ENOENT) return kNameTaken;
                ::rmdir(path.c_str());
                return error;
            },
            kStagingAttempts);
        if (!made.fd) return fail(os_error_text(made.error));
        StagedInstance staged(std::move(made.path), std::move(made.fd));
        KELO_TRY_ASSIGN(staged.marker_, create_held_file(core::import_marker(core::InstanceLayout(staged.path_))));
        return staged;
    }

    StagedInstance(StagedInstance&& other) noexcept
        : path_(std::exchange(other.path_, {})),
          folder_(std::move(other.folder_)),
          marker_(std::move(other.marker_)) {}
    StagedInstance& operator=(StagedInstance&&) = delete;
    ~StagedInstance() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }

    // The marker's line for `id`, whole, in place of any earlier one.
    Result<void> mark(const std::string& id) {
        const std::string text = core::import_marker_text(id);
        if (::ftruncate(marker_.get(), 0) != 0) return fail(os_error_text(errno));
        if (::pwrite(marker_.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
            return fail(os_error_text(errno == 0 ? EIO : errno));
        return success();
    }

    // Gives the folder the name `instance` only while nothing has it: false when it is taken.
    // Where the file system has no rename that never replaces (NFS), the name is taken by
    // making it, and the folder then replaces that empty folder of its own.
    Result<bool> place(const fs::path& instance) {
        if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, instance.c_str(), RENAME_NOREPLACE) != 0) {
            const int error = errno;
            if (error == EEXIST || error == ENOTEMPTY) return false;
            if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return fail(os_error_text(error));
            if (::mkdir(instance.c_str(), 0755) != 0) {
                if (errno == EEXIST) return false;
                return fail(os_error_text(errno));
            }
            if (::rename(path_.c_str(), instance.c_str()) != 0) {
                const int rename_error = errno;
                ::rmdir(instance.c_str());
                return fail(os_error_text(rename_error));
            }
        }
        placed_ = true;
        return true;
    }

    // Takes the placed folder back to its staging name; where that fails, it goes.
    Result<void> unplace(const fs::path& instance) {
        if (::rename(instance.c_str(), path_.c_str()) == 0) {
            placed_ = false;
            return success();
        }
        const int error = errno;
        ::unlink(core::import_marker(core::InstanceLayout(instance)).c_str());
        ::rmdir(instance.c_str());
        placed_ = false;
        path_.clear();
        return fail(os_error_text(error));
    }

    UniqueFd take_marker() { return std::move(marker_); }

private:
    StagedInstance(fs::path path, UniqueFd folder) : path_(std::move(path)), folder_(std::move(folder)) {}

    fs::path path_;
    UniqueFd folder_;
    UniqueFd marker_;
    bool placed_ = false;
};

// A staged instance that no live reservation holds; where the file system takes no lock, one
// left for the marker's stale time (a reservation holds its staging for a moment only).
void remove_unheld_staging(const fs::path& folder) {
    const UniqueFd fd = open_to_probe(folder);
    if (!fd) return;
    const Probe probe = hold_if_unheld(fd.get(), folder);
    if (probe == Probe::held) return;
    if (probe == Probe::refused) {
        struct stat status {};
        if (::fstat(fd.get(), &status) != 0) return;
        const auto changed = std::chrono::system_clock::time_point(std::chrono::seconds(status.st_mtim.tv_sec));
        if (std::chrono::system_clock::now() - changed < core::kImportMarkerStale) return;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace

std::string modpack_base_id(std::string_view file_name) {
    const std::string_view stem = file_stem(file_name);
    if (stem.empty() || !is_valid_utf8(stem)) return "modpack";
    std::string mapped;
    for (std::size_t at = 0; at < stem.size();) append_lowered(mapped, next_code_point(stem, at));

    const auto first = mapped.find_first_not_of('-');
    if (first == std::string::npos) return "modpack";
    mapped = mapped.substr(first, mapped.find_last_not_of('-') - first + 1);
    std::string folded;
    for (std::size_t at = 0; at < mapped.size();) {
        if (mapped.compare(at, 2, "--") == 0) {
            folded += '-';
            at += 2;
        } else {
            folded += mapped[at++];
        }
    }
    // Room for the numbered suffix in a file name of any file system; the id is ASCII.
    if (folded.size() > kModpackIdLimit) {
        folded.resize(kModpackIdLimit);
        folded.erase(folded.find_last_not_of('-') + 1);
    }
    return folded.empty() ? "modpack" : folded;
}

Result<ReservedInstance> ReservedInstance::reserve(const fs::path& data_dir, const std::string& base) {
    const core::DataLayout layout(data_dir);
    std::error_code error;
    fs::create_directories(layout.instances(), error);
    if (error) return fail(os_error_text(error));
    fs::create_directories(layout.versions(), error);
    if (error) return fail(os_error_text(error));
    // The instance appears whole, with its marker's line, or not at all.
    KELO_TRY_ASSIGN(auto staged, StagedInstance::create(layout, base));
    std::string candidate = base;
    for (unsigned long long counter = 2;; ++counter) {
        const fs::path instance = layout.instance(candidate).root();
        const fs::path version = layout.version_dir(candidate);
        if (!taken(instance) && !taken(version)) {
            KELO_TRY(staged.mark(candidate));
            KELO_TRY_ASSIGN(const bool placed, staged.place(instance));
            if (placed) {
                if (fs::create_directory(version, error)) {
                    ReservedInstance reserved(data_dir, candidate);  // both folders go on a failure
                    reserved.marker_ = staged.take_marker();
                    reserved.beat_ = core::ImportMarkerBeat(reserved.marker_.get(), core::kImportMarkerBeat);
                    return reserved;
                }
                // Only a version folder made in between takes the id; any other failure ends here.
                KELO_TRY(staged.unplace(instance));
                if (error && error != std::errc::file_exists) return fail(os_error_text(error));
            }
        }
        candidate = base + "-" + std::to_string(counter);
    }
}

ReservedInstance::ReservedInstance(ReservedInstance&& other) noexcept
    : data_dir_(std::move(other.data_dir_)),
      id_(std::move(other.id_)),
      marker_(std::move(other.marker_)),
      beat_(std::move(other.beat_)),
      kept_(other.kept_) {
    other.kept_ = true;
}

ReservedInstance::~ReservedInstance() {
    beat_.stop();
    if (kept_) return;
    // A marker no longer its own means the folders went, and a later reservation may own them.
    if (marker_ && !still_named(marker_.get(), marker_path())) return;
    // The version folder first and the marker last, so that a run killed on the way leaves an
    // instance that still holds its marker, which the next start removes.
    std::error_code error;
    fs::remove_all(version_dir(), error);
    std::vector<fs::path> inside;
    for (fs::directory_iterator it(instance_dir(), error), end; !error && it != end; it.increment(error))
        if (it->path() != marker_path()) inside.push_back(it->path());
    for (const fs::path& path : inside) fs::remove_all(path, error);
    fs::remove_all(instance_dir(), error);
}

fs::path ReservedInstance::marker_path() const {
    return core::import_marker(core::DataLayout(data_dir_).instance(id_));
}

Result<void> ReservedInstance::keep() {
    beat_.stop();
    const fs::path marker = marker_path();
    // Only a marker no longer its own says that the folders went (and may be another's now).
    const auto removed = [&] { return fail("La instancia " + id_ + " se eliminó mientras se instalaba"); };
    if (!still_named(marker_.get(), marker)) return removed();
    if (::unlink(marker.c_str()) != 0) {
        const int error = errno;
        if (!still_named(marker_.get(), marker)) return removed();
        // A marker that cannot go is emptied instead: an empty file of that name is no marker.
        if (::ftruncate(marker_.get(), 0) != 0) return fail(os_error_text(error));
    }
    marker_.reset();
    kept_ = true;
    return success();
}

void remove_unfinished_imports(const fs::path& data_dir) {
    const core::DataLayout layout(data_dir);
    std::error_code error;
    for (fs::directory_iterator it(layout.instances(), error), end; !error && it != end; it.increment(error)) {
        std::error_code kind_error;
        if (!it->is_directory(kind_error) || it->is_symlink(kind_error)) continue;
        const std::string id = it->path().filename().string();
        if (core::is_staged_instance(it->path())) {
            remove_unheld_staging(it->path());
            continue;
        }
        const fs::path marker = core::import_marker(layout.instance(id));
        // Removed under the marker's hold, so no other sweep and no new reservation meet it;
        // where the file system takes no lock, only once its writer is known to be gone.
        const UniqueFd fd = open_to_probe(marker);
        const auto found = fd ? core::read_import_marker(fd.get(), id) : std::nullopt;
        if (!found) continue;
        const Probe probe = hold_if_unheld(fd.get(), marker);
        if (probe == Probe::held || (probe == Probe::refused && !core::import_writer_gone(*found))) continue;
        std::error_code ignored;
        fs::remove_all(layout.version_dir(id), ignored);
        fs::remove_all(it->path(), ignored);
    }
}

void remove_stale_instance_temporary_files(const fs::path& data_dir) {
    const core::DataLayout layout(data_dir);
    remove_stale_temporary_files(layout.instances());
    std::error_code error;
    for (fs::directory_iterator it(layout.instances(), error), end; !error && it != end; it.increment(error)) {
        std::error_code kind_error;
        if (!it->is_directory(kind_error) || it->is_symlink(kind_error)) continue;
        const core::InstanceLayout instance(it->path());
        for (const fs::path& folder : {instance.root(), instance.content_json().parent_path(), instance.mods(),
                                       instance.resourcepacks(), instance.shaderpacks(), instance.datapacks()})
            remove_stale_temporary_files(folder);
    }
}

}  // namespace kelo::instances::modpacks
