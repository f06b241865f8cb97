/*
 * Reads an instance record whole, under the reader's 1 MiB size limit.
 */
#include "core/instance_record_file.h"

#include "base/whole_file.h"

namespace kelo::core {

Result<std::string> read_instance_record_file(const std::filesystem::path& instance_json) {
    return read_whole_file(instance_json, {.size_limit = kInstanceRecordLimit});
}

}  // namespace kelo::core
