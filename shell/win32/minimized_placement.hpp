// Where a minimized window comes back to: Windows parks it off the desktop at (-32000, -32000)
// with no size, and keeps its real placement aside.
#pragma once

#include <windows.h>

#include <optional>

namespace velmora {

struct ComingBackPlacement {
  RECT frame{};   // the whole window, in desktop coordinates
  RECT client{};  // its client area, in desktop coordinates
  bool maximized = false;
};

// The frame and client area a minimized window will have once restored, maximized or not, as it
// will come back; nothing when the system does not say.
[[nodiscard]] std::optional<ComingBackPlacement> coming_back_placement(HWND window);

// Makes a minimized window come back maximized or not, leaving it minimized and inactive.
bool set_comes_back_maximized(HWND window, bool maximized);

}  // namespace velmora
