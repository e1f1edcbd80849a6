// The default window icon as a native icon.
#pragma once

#include "resources/window_icon.hpp"

#include <windows.h>

namespace velmora {

// A 32-bit icon that keeps the alpha channel; null when the pixels are not a whole image or the
// system has no resources left. The caller destroys it with DestroyIcon.
[[nodiscard]] HICON make_window_icon(const WindowIcon& icon);

}  // namespace velmora
