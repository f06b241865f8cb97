// Whether the machine offers a GPU the web engine can render with.
#pragma once

#include <filesystem>

namespace kelo::platform {

// True when the folder (by default /dev/dri) holds a render node, renderD*, that this process may
// open for reading and writing. Without one the engine's GPU path is emulated on the processor.
bool gpu_render_node_available(const std::filesystem::path& folder = "/dev/dri");

}  // namespace kelo::platform
