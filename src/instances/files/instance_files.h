// Work on single files inside an instance folder: removing a file or folder, unpacking one
// folder of a zip that lies in the instance, and reading one entry of such a zip as text.
// Every path is relative to `instances/<id>` and guarded so that none reaches outside it.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace kelo::instances {

// The empty subpath names the instance folder itself. Fails with "Invalid subpath", or with
// "No se pudo eliminar {path}: {system's text}" when something there could not be removed.
Result<void> delete_instance_file(const std::filesystem::path& data_dir, const std::string& instance_id,
                                  const std::string& subpath);

// Every file entry whose name begins with the folder prefix (a "/" appended when missing; an
// empty prefix takes every entry) goes below the destination without the prefix; unsafe names
// are skipped. Each file is replaced through a temporary sibling. Entries that fail are
// reported together, "No se pudieron extraer archivos: {entry}: {text}; ...", after the
// others have been extracted.
Result<void> extract_instance_zip_folder(const std::filesystem::path& data_dir, const std::string& instance_id,
                                         const std::string& zip_subpath, const std::string& folder_prefix,
                                         const std::string& dest_subpath);

// The entry named exactly `entry_path`, as UTF-8 text whose CRC-32 matches the archive's.
Result<std::string> read_instance_zip_entry(const std::filesystem::path& data_dir, const std::string& instance_id,
                                            const std::string& zip_subpath, const std::string& entry_path);

}  // namespace kelo::instances
