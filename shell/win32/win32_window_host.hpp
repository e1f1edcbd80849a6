// The window module's host on Windows: window state from the window manager, monitors and the
// pointer from the desktop.
#pragma once

#include "modules/window/window_host.hpp"
#include "shell/win32/win32_window_list.hpp"

#include <memory>

namespace velmora {

class Win32WindowHost final : public WindowHost {
 public:
  explicit Win32WindowHost(std::shared_ptr<const Win32WindowList> windows) : windows_(std::move(windows)) {}

  [[nodiscard]] std::optional<WindowState> window_state(std::string_view label) const override;
  bool toggle_maximize(std::string_view label) override;
  [[nodiscard]] std::vector<Monitor> monitors() const override;
  [[nodiscard]] PhysicalPosition cursor_position() const override;

 private:
  std::shared_ptr<const Win32WindowList> windows_;
};

}  // namespace velmora
