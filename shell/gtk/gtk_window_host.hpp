// The window module's host on GTK: window state from GDK, monitors and the pointer from the display.
#pragma once

#include "shell/gtk/gtk_window_list.hpp"
#include "modules/window/window_host.hpp"

#include <memory>

namespace velmora {

class GtkWindowHost final : public WindowHost {
 public:
  explicit GtkWindowHost(std::shared_ptr<const GtkWindowList> windows) : windows_(std::move(windows)) {}

  [[nodiscard]] std::optional<WindowState> window_state(std::string_view label) const override;
  bool toggle_maximize(std::string_view label) override;
  [[nodiscard]] std::vector<Monitor> monitors() const override;
  [[nodiscard]] PhysicalPosition cursor_position() const override;

 private:
  std::shared_ptr<const GtkWindowList> windows_;
};

}  // namespace velmora
