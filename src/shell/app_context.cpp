/*
 * Assembles the start-up context, failing on the first step that fails.
 */
#include "shell/app_context.h"

#include "shell/program_icon.h"

namespace kelo::shell {

Result<AppContext> build_app_context(const AssetTable& assets) {
    auto config = build_app_config();
    if (!config) return fail(config.error());
    auto package = build_package_info();
    if (!package) return fail(package.error());

    AppContext context;
    context.permissions.catalogue = permission_catalogue();
    for (const auto& window : config->windows) {
        // The table is replaced for each window, so with the config's single window it is the one
        // resolved for "main".
        auto table = resolve_permissions(context.permissions.catalogue, main_window_capability(), window.label);
        if (!table) return fail(table.error());
        context.permissions.table = std::move(*table);
    }
    context.config = std::move(*config);
    context.package = std::move(*package);
    context.default_window_icon = default_window_icon_rgba();
    // Only the address is kept, so assets must outlive the context.
    context.assets = &assets;
    return context;
}

}  // namespace kelo::shell
