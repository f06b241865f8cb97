// The fields of a /proc/<pid>/stat line after the command name: state, parent, group, session,
// and so on. The name, in parentheses, may hold anything, so they are read from its last ")".
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace kelo::test {

inline std::vector<std::string> stat_fields_after_name(const std::string& line) {
    const auto name_end = line.rfind(')');
    if (name_end == std::string::npos) return {};
    std::istringstream stream(line.substr(name_end + 1));
    std::vector<std::string> fields;
    for (std::string field; stream >> field;) fields.push_back(field);
    return fields;
}

}  // namespace kelo::test
