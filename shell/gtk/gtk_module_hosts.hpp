// This backend's side of the standard modules: their hosts, and the windows they act on.
#pragma once

#include "shell/gtk/gtk_window_list.hpp"
#include "modules/event/file_drop_events.hpp"
#include "modules/standard_modules.hpp"

#include <memory>

namespace velmora {

struct GtkModuleHosts {
  std::shared_ptr<GtkWindowList> windows;
  std::shared_ptr<FileDropEvents> drops;
  StandardModuleHosts standard;
};

[[nodiscard]] GtkModuleHosts make_gtk_module_hosts();

// Makes a new window and its web view known to the modules until the window is destroyed; a new
// document in the view starts with no event listeners and no images.
void track_window(const GtkModuleHosts& hosts, GtkWindowRecord record);

}  // namespace velmora
