// Build tool: compresses a folder of front-end files into the program's asset table source.
// Usage: kelo-embed-assets <folder> <output.cpp>
#include <cstdio>
#include <fstream>

#include "shell/asset_index_builder.h"

// Exit status is 2 for a wrong argument count, 1 for any failure and 0 on success; every failure
// is reported on standard error except a failed final rename.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <output.cpp>\n", argv[0]);
        return 2;
    }
    auto assets = kelo::shell::read_asset_folder(argv[1]);
    if (!assets) {
        std::fprintf(stderr, "kelo-embed-assets: %s\n", assets.error().c_str());
        return 1;
    }
    bool has_page = false;
    for (const auto& asset : *assets) {
        // Every path is checked before build_asset_index runs, so one unusable name stops the tool
        // before anything is compressed.
        if (asset.path.find_first_of("\"\\") != std::string::npos) {
            std::fprintf(stderr, "kelo-embed-assets: unusable file name %s\n", asset.path.c_str());
            return 1;
        }
        // Only the exact path "/index.html" counts, so an index.html inside a subfolder does not
        // satisfy the check.
        has_page = has_page || asset.path == "/index.html";
    }
    if (!has_page) {
        std::fprintf(stderr, "kelo-embed-assets: %s has no index.html\n", argv[1]);
        return 1;
    }
    auto built = kelo::shell::build_asset_index(*assets);
    if (!built) {
        std::fprintf(stderr, "kelo-embed-assets: %s\n", built.error().c_str());
        return 1;
    }
    const std::string source = kelo::shell::render_asset_source(*built);
    // The source is written to "<output>.tmp" and then renamed over the output, so an existing
    // output is replaced only after a complete write; on a write failure the old output stays and
    // the temporary file is left behind.
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << source;
        if (!out.flush()) {
            std::fprintf(stderr, "kelo-embed-assets: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    return std::rename(temporary.c_str(), argv[2]) == 0 ? 0 : 1;
}
