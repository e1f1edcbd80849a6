// What the "window" module needs from a window shell backend: the state of a window named by its
// label, one action on it, the monitors and the pointer. Each backend implements this and nothing
// more; the module turns it into command answers.
#pragma once

#include "modules/physical_pixels.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct Monitor {
  std::optional<std::string> name;  // the connector or model name; absent when the system has none
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;
  bool primary = false;
};

enum class Theme { light, dark };

// One window, as it is at the moment it is asked about.
struct WindowState {
  std::string title;
  PhysicalPosition inner_position;  // the client area's top-left corner
  PhysicalPosition outer_position;  // the frame's top-left corner, decorations included
  PhysicalSize inner_size;
  PhysicalSize outer_size;
  double scale_factor = 1.0;
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  Theme theme = Theme::light;               // the desktop's setting as it applies to this window
  std::optional<Monitor> current_monitor;   // the monitor that holds most of the window
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // Nothing when no window has this label.
  [[nodiscard]] virtual std::optional<WindowState> window_state(std::string_view label) const = 0;

  // Maximizes the window, or restores it when it is maximized. False when no window has this label.
  virtual bool toggle_maximize(std::string_view label) = 0;

  // Every monitor of the desktop, the primary one flagged when the system names one.
  [[nodiscard]] virtual std::vector<Monitor> monitors() const = 0;

  // The pointer on the desktop, in physical pixels.
  [[nodiscard]] virtual PhysicalPosition cursor_position() const = 0;
};

}  // namespace velmora
