// Starting the program again in place: every descriptor above standard error is marked
// close-on-exec first, so nothing the old process held (the single-instance socket, lock
// files, connections) outlives it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace kelo::shell::updater {

// Marks every open descriptor above 2 close-on-exec.
void close_descriptors_on_exec();

// The running program's real path, taken at start: once an update has been renamed over it,
// /proc/self/exe names the deleted old file.
Result<std::filesystem::path> real_executable_path();

// Whether `program` can take this process's place: a readable, executable ELF file of this
// process's class, byte order and machine (this process's own image is read through
// /proc/self/exe, which an update's rename leaves in place).
Result<void> check_restart_program(const std::filesystem::path& program);

// Replaces the process with `program` run with `args` (without the program itself); returns
// only on failure.
Result<void> exec_program(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace kelo::shell::updater
