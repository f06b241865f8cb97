/*
 * One table of JSON keys and pointers to members drives both reading and writing the record, so
 * each key is read and written under the same name. Reading keeps only members whose values are
 * strings. Writing emits only the members that are set, through the sorted writer.
 */
#include "instances/record/instance_info.h"

#include "base/json.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "core/data_layout.h"
#include "core/instance_record_file.h"

namespace kelo::instances {
namespace {

struct Member {
    std::string_view key;
    // A pointer to a member of InstanceInfo, applied with `.*` to fill or read that field.
    std::optional<std::string> InstanceInfo::*field;
};

constexpr Member kMembers[] = {
    {"id", &InstanceInfo::id},
    {"name", &InstanceInfo::name},
    {"inheritsFrom", &InstanceInfo::inheritsFrom},
    {"gameVersion", &InstanceInfo::gameVersion},
    {"type", &InstanceInfo::type},
    {"loader", &InstanceInfo::loader},
    {"loaderVersion", &InstanceInfo::loaderVersion},
};

}  // namespace

InstanceInfo instance_info_from_json(const Json& document) {
    InstanceInfo info;
    if (!document.is_object()) return info;
    for (const auto& member : kMembers) {
        auto it = document.find(member.key);
        // A key that is present with a number or null leaves its field unset.
        if (it != document.end() && it->is_string()) info.*member.field = it->get<std::string>();
    }
    return info;
}

std::optional<InstanceInfo> read_instance_info(const std::filesystem::path& instance_dir) {
    auto text = core::read_instance_record_file(core::InstanceLayout(instance_dir).instance_json());
    // Any failure to read the file gives none, the same as a missing file.
    if (!text) return std::nullopt;
    auto document = parse_json(*text);
    if (!document) return std::nullopt;
    return instance_info_from_json(*document);
}

std::string instance_info_text(const InstanceInfo& info) {
    Json record = Json::object();
    for (const auto& member : kMembers)
        if (const auto& value = info.*member.field) record[std::string(member.key)] = *value;
    return write_json_sorted(record);
}

}  // namespace kelo::instances
