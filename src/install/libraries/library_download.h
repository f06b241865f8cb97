// One queued library or native jar download.
#pragma once

#include <filesystem>
#include <string>

namespace kelo::install {

struct LibraryDownload {
    std::string name;            // the library coordinate
    std::string url;             // absolute URL of the jar
    std::string hash;            // expected SHA-1, or empty when the document gives none
    std::filesystem::path path;  // absolute target path

    bool operator==(const LibraryDownload&) const = default;
};

}  // namespace kelo::install
