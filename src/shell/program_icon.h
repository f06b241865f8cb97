// The program's icon, drawn at build time: a 512 x 512 RGBA PNG for the tray and the window,
// and the 32 x 32 RGBA pixels the window shows until set-up sets the PNG.
#pragma once

#include <span>

namespace kelo::shell {

std::span<const unsigned char> program_icon_png();
std::span<const unsigned char> default_window_icon_rgba();  // 32 * 32 * 4 bytes

}  // namespace kelo::shell
