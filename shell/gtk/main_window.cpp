// Creating and showing a native window from its configuration entry.
#include "shell/gtk/main_window.hpp"

#include "shell/gtk/window_icon.hpp"

#include <cmath>

namespace velmora {
namespace {

// Builds a top-level window from a configuration entry in two steps. create_window sets size,
// limits, hints and position on a window that is still hidden; show_window then takes that window,
// fills it with the content and shows it if the entry asks. Every configured length goes through
// pixels, which rounds halves away from zero, so 800.5 becomes 801.
int pixels(double logical) { return static_cast<int>(std::lround(logical)); }

void limit_size(GtkWindow* window, const WindowConfig& entry) {
  GdkGeometry limits{};
  int hints = 0;
  if (entry.minWidth || entry.minHeight) {
    limits.min_width = pixels(entry.minWidth.value_or(0));
    limits.min_height = pixels(entry.minHeight.value_or(0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (entry.maxWidth || entry.maxHeight) {
    // GTK reads both fields once the hint is set, so a side without a limit gets 32767: maxWidth
    // 900 alone gives 900 by 32767.
    limits.max_width = entry.maxWidth ? pixels(*entry.maxWidth) : G_MAXSHORT;
    limits.max_height = entry.maxHeight ? pixels(*entry.maxHeight) : G_MAXSHORT;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) {
    gtk_window_set_geometry_hints(window, nullptr, &limits, static_cast<GdkWindowHints>(hints));
  }
}

}  // namespace

GtkWindow* create_window(const WindowConfig& entry, const WindowIcon& icon) {
  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, entry.title.c_str());
  gtk_window_set_default_size(window, pixels(entry.width), pixels(entry.height));
  limit_size(window, entry);
  gtk_window_set_resizable(window, entry.resizable ? TRUE : FALSE);
  gtk_window_set_decorated(window, entry.decorations ? TRUE : FALSE);
  gtk_window_set_deletable(window, entry.closable ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(window, entry.skipTaskbar ? TRUE : FALSE);
  gtk_window_set_keep_above(window, entry.alwaysOnTop ? TRUE : FALSE);
  gtk_window_set_keep_below(window, entry.alwaysOnBottom ? TRUE : FALSE);
  gtk_window_set_accept_focus(window, entry.focus ? TRUE : FALSE);
  // Centring wins over coordinates, and x without y, or y without x, leaves the placement to the
  // window manager.
  if (entry.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  } else if (entry.x && entry.y) {
    gtk_window_move(window, pixels(*entry.x), pixels(*entry.y));
  }
  if (const GObjectPtr<GdkPixbuf> pixbuf = window_icon_pixbuf(icon)) {
    gtk_window_set_icon(window, pixbuf.get());
  }
  return window;
}

void show_window(GtkWindow* window, const WindowConfig& entry, GtkWidget* content) {
  gtk_container_add(GTK_CONTAINER(window), content);
  gtk_widget_show(content);
  // GTK remembers these requests on a window not yet shown, so one that stays hidden here still
  // opens maximized later.
  if (entry.maximized) {
    gtk_window_maximize(window);
  }
  if (entry.fullscreen) {
    gtk_window_fullscreen(window);
  }
  if (!entry.visible) {
    return;
  }
  if (entry.focus) {
    gtk_window_present(window);
    gtk_widget_grab_focus(content);
  } else {
    gtk_widget_show(GTK_WIDGET(window));
  }
}

}  // namespace velmora
