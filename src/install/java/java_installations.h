// The Java runtimes on the machine, each with the version line it prints, for the player to
// pick one as the javaPath setting.
#pragma once

#include <string>
#include <vector>

#include "base/json_record.h"
#include "install/java/java_search.h"

namespace kelo::install {

struct JavaInstallation {
    std::string path;  // as found, or "java" for the one on the search path
    std::string version;

    bool operator==(const JavaInstallation&) const = default;
};

inline void describe_json(JsonRecord<JavaInstallation>& record) {
    record.name("JavaInstallation")
        .required("path", &JavaInstallation::path)
        .required("version", &JavaInstallation::version);
}

// JAVA_HOME, the system and user folders, the downloaded runtimes and the search path; one
// entry per resolved program that answers "-version" with code 0, sorted by version line
// then path, both as bytes. Blocks on every probe.
std::vector<JavaInstallation> detect_java_installations(const JavaSearch& search);

}  // namespace kelo::install
