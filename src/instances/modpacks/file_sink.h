// A file written in pieces: created or truncated at open, closed by its owner, every failure
// as the operating system's error text.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "base/result.h"

namespace kelo::instances::modpacks {

class FileSink {
public:
    static Result<FileSink> create(const std::filesystem::path& path);

    Result<void> write(std::string_view bytes);
    // Flushes and closes; a later write fails.
    Result<void> close();

private:
    struct Close {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    explicit FileSink(std::FILE* file) : file_(file) {}
    std::unique_ptr<std::FILE, Close> file_;
};

}  // namespace kelo::instances::modpacks
