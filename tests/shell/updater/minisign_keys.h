// A minisign key pair made at test time by Debian's `minisign`, and signatures by it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/base64.h"
#include "shell/run_program.h"
#include "support/temp_dir.h"

namespace kelo::shell::updater {

class MinisignKeys {
public:
    MinisignKeys() {
        const int status = run_program(
            {"/usr/bin/minisign", "-G", "-W", "-p", (dir_ / "key.pub").string(), "-s", (dir_ / "key.sec").string()},
            {}, dir_.path());
        if (status != 0) throw std::runtime_error("minisign -G failed");
    }

    // The public-key file's text, and the form the build's setting holds.
    std::string public_key_file() const { return test::read_file(dir_ / "key.pub"); }
    std::string pubkey_setting() const { return base64_encode(public_key_file()); }

    // The .minisig text for `file`; `legacy` signs the file itself ("Ed") instead of its hash.
    std::string sign(const std::filesystem::path& file, const std::string& trusted_comment,
                     bool legacy = false) const {
        const auto signature = dir_ / "last.minisig";
        std::vector<std::string> argv{
            "/usr/bin/minisign", "-S", "-s",           (dir_ / "key.sec").string(), "-m", file.string(), "-x",
            signature.string(),  "-t", trusted_comment};
        if (legacy) argv.push_back("-l");
        if (run_program(argv, {}, dir_.path()) != 0) throw std::runtime_error("minisign -S failed");
        return test::read_file(signature);
    }

private:
    test::TempDir dir_;
};

}  // namespace kelo::shell::updater
