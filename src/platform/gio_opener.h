// The opener through GIO's default-application lookup; nothing passes through a shell.
#pragma once

#include "platform/opener.h"

namespace kelo::platform {

class GioOpener final : public Opener {
public:
    Result<void> open_url(std::string_view url) override;
    Result<void> open_path(const std::filesystem::path& path) override;
};

}  // namespace kelo::platform
