// A native window as its configuration entry describes it.
#pragma once

#include "config/app_config.hpp"
#include "resources/window_icon.hpp"

#include <gtk/gtk.h>

namespace velmora {

// Creates the window, not yet shown. Sizes are logical pixels: GTK scales them by the monitor's
// factor. The configured size is the restored size; a maximized window returns to it.
[[nodiscard]] GtkWindow* create_window(const WindowConfig& entry, const WindowIcon& icon);

// Shows the window as the entry asks (maximized, focused) with `content` filling it.
void show_window(GtkWindow* window, const WindowConfig& entry, GtkWidget* content);

}  // namespace velmora
