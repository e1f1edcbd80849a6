// Reading a GTK window's state and the display's monitors in physical pixels.
// GTK 3 works in logical pixels with an integer scale per monitor:
// https://docs.gtk.org/gdk3/method.Window.get_scale_factor.html
#include "shell/gtk/gtk_window_host.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace velmora {
namespace {

std::int32_t physical(int logical, int scale) { return static_cast<std::int32_t>(logical) * scale; }
std::uint32_t physical_length(int logical, int scale) {
  return static_cast<std::uint32_t>(std::max(logical, 0)) * static_cast<std::uint32_t>(std::max(scale, 1));
}

Monitor monitor_of(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  Monitor result;
  if (const char* model = gdk_monitor_get_model(monitor); model != nullptr && *model != '\0') {
    result.name = model;
  }
  result.position = {physical(area.x, scale), physical(area.y, scale)};
  result.size = {physical_length(area.width, scale), physical_length(area.height, scale)};
  result.scale_factor = scale;
  result.primary = gdk_monitor_is_primary(monitor) != FALSE;
  return result;
}

bool ends_with_dark(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.size() >= 4 && name.compare(name.size() - 4, 4, "dark") == 0;
}

// The desktop's choice as GTK sees it: an explicit dark preference, or a dark theme variant
// such as "Adwaita-dark" (GTK_THEME may also name it as "Adwaita:dark").
Theme desktop_theme(GtkWidget* widget) {
  GtkSettings* settings = gtk_widget_get_settings(widget);
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
  bool dark = prefer_dark != FALSE;
  if (theme_name != nullptr) {
    dark = dark || ends_with_dark(theme_name);
    g_free(theme_name);
  }
  if (const char* forced = g_getenv("GTK_THEME"); forced != nullptr) {
    dark = dark || ends_with_dark(forced);
  }
  return dark ? Theme::dark : Theme::light;
}

void fill_geometry(WindowState& state, GtkWidget* window, GtkWidget* content, int scale) {
  GdkWindow* frame = gtk_widget_get_window(window);
  if (frame == nullptr) {
    // Not realized yet: only the size GTK plans for it is known.
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    state.inner_size = state.outer_size = {physical_length(width, scale), physical_length(height, scale)};
    return;
  }
  GdkRectangle extents{};
  gdk_window_get_frame_extents(frame, &extents);
  state.outer_position = {physical(extents.x, scale), physical(extents.y, scale)};
  state.outer_size = {physical_length(extents.width, scale), physical_length(extents.height, scale)};

  // The client area is where the web view sits: inside any decorations GTK draws itself.
  GtkWidget* client = content != nullptr && gtk_widget_get_realized(content) ? content : window;
  GdkWindow* client_window = gtk_widget_get_window(client);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(client_window, &x, &y);
  GtkAllocation allocation{};
  gtk_widget_get_allocation(client, &allocation);
  if (client != window && !gtk_widget_get_has_window(client)) {
    x += allocation.x;
    y += allocation.y;
  }
  int width = allocation.width;
  int height = allocation.height;
  if ((gdk_window_get_state(frame) & GDK_WINDOW_STATE_ICONIFIED) != 0) {
    // A minimized window is laid out again only once it is shown, so its client area keeps the size
    // of the place it left while the window system has already sized it for the place it comes
    // back to (a toggled maximize, say). The top-level window's own size follows the window system
    // at once; what surrounds the client area in it stays the same.
    GtkAllocation laid_out{};
    gtk_widget_get_allocation(window, &laid_out);
    width += gdk_window_get_width(frame) - laid_out.width;
    height += gdk_window_get_height(frame) - laid_out.height;
  }
  state.inner_position = {physical(x, scale), physical(y, scale)};
  state.inner_size = {physical_length(width, scale), physical_length(height, scale)};
}

}  // namespace

std::optional<WindowState> GtkWindowHost::window_state(std::string_view label) const {
  const GtkWindowRecord* record = windows_->find(label);
  if (record == nullptr) return std::nullopt;
  GtkWindow* window = record->window;
  GtkWidget* widget = GTK_WIDGET(window);
  const int scale = gtk_widget_get_scale_factor(widget);

  WindowState state;
  if (const char* title = gtk_window_get_title(window); title != nullptr) state.title = title;
  state.scale_factor = scale;
  fill_geometry(state, widget, GTK_WIDGET(record->view), scale);

  GdkWindow* frame = gtk_widget_get_window(widget);
  const GdkWindowState flags = frame != nullptr ? gdk_window_get_state(frame) : GdkWindowState{};
  state.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  state.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
  state.maximized = (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  state.focused = gtk_window_is_active(window) != FALSE;
  state.decorated = gtk_window_get_decorated(window) != FALSE;
  state.resizable = gtk_window_get_resizable(window) != FALSE;
  state.maximizable = record->maximizable && state.resizable;
  state.minimizable = record->minimizable;
  state.closable = gtk_window_get_deletable(window) != FALSE;
  state.visible = gtk_widget_get_visible(widget) != FALSE;
  state.theme = desktop_theme(widget);
  if (frame != nullptr) {
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(widget), frame)) {
      state.current_monitor = monitor_of(monitor);
    }
  }
  return state;
}

bool GtkWindowHost::toggle_maximize(std::string_view label) {
  const GtkWindowRecord* record = windows_->find(label);
  if (record == nullptr) return false;
  GtkWindow* window = record->window;
  if (gtk_window_is_maximized(window) != FALSE) {
    gtk_window_unmaximize(window);
  } else if (record->maximizable && gtk_window_get_resizable(window) != FALSE) {
    gtk_window_maximize(window);
  }
  return true;
}

std::vector<Monitor> GtkWindowHost::monitors() const {
  GdkDisplay* display = gdk_display_get_default();
  std::vector<Monitor> result;
  if (display == nullptr) return result;
  const int count = gdk_display_get_n_monitors(display);
  for (int index = 0; index < count; ++index) {
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, index)) result.push_back(monitor_of(monitor));
  }
  return result;
}

PhysicalPosition GtkWindowHost::cursor_position() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return {};
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  const int scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
  return {physical(x, scale), physical(y, scale)};
}

}  // namespace velmora
