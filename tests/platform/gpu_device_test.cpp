/*
 * Checks that a GPU counts as available only when the given folder holds a render node, not a
 * display node alone or nothing.
 */
#include <gtest/gtest.h>

#include "platform/gpu_device.h"
#include "support/temp_dir.h"

namespace kelo::platform {
namespace {

TEST(GpuDevice, OnlyAnOpenableRenderNodeCounts) {
    test::TempDir dri;
    // A folder that does not exist answers false instead of failing.
    EXPECT_FALSE(gpu_render_node_available(dri.path() / "missing"));
    EXPECT_FALSE(gpu_render_node_available(dri.path()));

    test::write_file(dri / "card0", "");
    EXPECT_FALSE(gpu_render_node_available(dri.path())) << "a display node alone does not render";

    test::write_file(dri / "renderD128", "");
    EXPECT_TRUE(gpu_render_node_available(dri.path()));
}

}  // namespace
}  // namespace kelo::platform
