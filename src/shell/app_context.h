// The application context: everything the shell reads once at start, built before any
// window exists and read-only afterwards.
#pragma once

#include <span>

#include "base/result.h"
#include "shell/app_config.h"
#include "shell/asset_table.h"
#include "shell/permissions.h"

namespace kelo::shell {

struct AppContext {
    AppConfig config;
    PackageInfo package;
    std::span<const unsigned char> default_window_icon;  // 32 x 32 RGBA
    const AssetTable* assets = nullptr;
    PermissionData permissions;
};

Result<AppContext> build_app_context(const AssetTable& assets);

}  // namespace kelo::shell
