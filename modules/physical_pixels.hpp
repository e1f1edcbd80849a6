// Positions and sizes on the desktop in physical pixels, as the window and event modules report them.
#pragma once

#include <cstdint>

namespace velmora {

// Physical pixels are logical pixels times the monitor's scale factor. Window and monitor
// positions are on the desktop's global space and may be negative on a multi-monitor desktop;
// a drop's position is relative to the web view's top-left corner.
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace velmora
