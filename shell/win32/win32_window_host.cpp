// Reading a Win32 window's state and the desktop's monitors in physical pixels. The process is
// aware of each monitor's DPI (the shell sets that before any window exists), so the system's
// coordinates already are physical pixels and a scale factor is the DPI over 96:
// https://learn.microsoft.com/en-us/windows/win32/hidpi/high-dpi-desktop-application-development-on-windows
#include "shell/win32/win32_window_host.hpp"

#include "shell/win32/minimized_placement.hpp"
#include "shell/win32/system_theme.hpp"
#include "shell/win32/wide_text.hpp"

#include <shellscalingapi.h>

#include <algorithm>
#include <string>

namespace velmora {
namespace {

constexpr double kDefaultDpi = 96.0;

PhysicalSize size_of(const RECT& area) {
  return {static_cast<std::uint32_t>(std::max<LONG>(area.right - area.left, 0)),
          static_cast<std::uint32_t>(std::max<LONG>(area.bottom - area.top, 0))};
}

double scale_of(UINT dpi) { return dpi != 0 ? dpi / kDefaultDpi : 1.0; }

std::optional<Monitor> monitor_of(HMONITOR handle) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (handle == nullptr || !GetMonitorInfoW(handle, &info)) return std::nullopt;
  Monitor monitor;
  // The display device's name, such as \\.\DISPLAY1: what the system calls the monitor's output.
  if (info.szDevice[0] != L'\0') monitor.name = utf8(info.szDevice);
  monitor.position = {info.rcMonitor.left, info.rcMonitor.top};
  monitor.size = size_of(info.rcMonitor);
  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (SUCCEEDED(GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) monitor.scale_factor = scale_of(dpi_x);
  monitor.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  return monitor;
}

BOOL CALLBACK add_monitor(HMONITOR handle, HDC, LPRECT, LPARAM list) {
  if (std::optional<Monitor> monitor = monitor_of(handle)) {
    reinterpret_cast<std::vector<Monitor>*>(list)->push_back(std::move(*monitor));
  }
  return TRUE;
}

LONG_PTR style_of(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }
bool has_caption(HWND window) { return (style_of(window) & WS_CAPTION) == WS_CAPTION; }
bool is_resizable(HWND window) { return (style_of(window) & WS_THICKFRAME) != 0; }

// Windows has no fullscreen state of its own: a window is fullscreen when, without a caption, it
// covers its whole monitor.
bool covers_its_monitor(HWND window) {
  if (has_caption(window) || IsIconic(window)) return false;
  RECT frame{};
  MONITORINFO info{};
  info.cbSize = sizeof info;
  return GetWindowRect(window, &frame) && GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info) &&
         EqualRect(&frame, &info.rcMonitor);
}

bool can_close(HWND window) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (menu == nullptr) return true;
  const UINT state = GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
  return state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

std::string title_of(HWND window) {
  std::wstring title(static_cast<std::size_t>(std::max(GetWindowTextLengthW(window), 0)) + 1, L'\0');
  title.resize(static_cast<std::size_t>(GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
  return utf8(title);
}

void fill_geometry(WindowState& state, HWND window) {
  if (IsIconic(window)) {
    // Where it will come back, as on Linux, not where Windows parks it meanwhile.
    if (const std::optional<ComingBackPlacement> back = coming_back_placement(window)) {
      state.outer_position = {back->frame.left, back->frame.top};
      state.outer_size = size_of(back->frame);
      state.inner_position = {back->client.left, back->client.top};
      state.inner_size = size_of(back->client);
      return;
    }
  }
  RECT frame{};
  if (GetWindowRect(window, &frame)) {
    state.outer_position = {frame.left, frame.top};
    state.outer_size = size_of(frame);
  }
  // The client area is where the web view sits: inside the frame and the title bar.
  RECT client{};
  POINT origin{0, 0};
  if (GetClientRect(window, &client) && ClientToScreen(window, &origin)) {
    state.inner_position = {origin.x, origin.y};
    state.inner_size = size_of(client);
  }
}

}  // namespace

std::optional<WindowState> Win32WindowHost::window_state(std::string_view label) const {
  const Win32WindowRecord* record = windows_->find(label);
  if (record == nullptr) return std::nullopt;
  HWND window = record->window;

  WindowState state;
  state.title = title_of(window);
  state.scale_factor = scale_of(GetDpiForWindow(window));
  fill_geometry(state, window);
  state.fullscreen = covers_its_monitor(window);
  state.minimized = IsIconic(window) != FALSE;
  const std::optional<ComingBackPlacement> back = state.minimized ? coming_back_placement(window) : std::nullopt;
  state.maximized = back ? back->maximized : IsZoomed(window) != FALSE;
  state.focused = GetForegroundWindow() == window;
  state.decorated = has_caption(window);
  state.resizable = is_resizable(window);
  state.maximizable = record->maximizable && state.resizable;
  state.minimizable = record->minimizable;
  state.closable = can_close(window);
  state.visible = IsWindowVisible(window) != FALSE;
  state.theme = system_app_theme();
  state.current_monitor = monitor_of(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
  return state;
}

bool Win32WindowHost::toggle_maximize(std::string_view label) {
  const Win32WindowRecord* record = windows_->find(label);
  if (record == nullptr) return false;
  HWND window = record->window;
  // Windows maximizes and restores only by showing the window: a hidden one is left as it is.
  if (!IsWindowVisible(window)) return true;
  // A minimized one stays down, as on Linux, and only changes how it will come back: a page
  // cannot bring the window up in front of the listener.
  if (IsIconic(window)) {
    if (const std::optional<ComingBackPlacement> back = coming_back_placement(window)) {
      set_comes_back_maximized(window, !back->maximized && record->maximizable && is_resizable(window));
    }
    return true;
  }
  if (IsZoomed(window)) {
    ShowWindow(window, SW_RESTORE);
  } else if (record->maximizable && is_resizable(window)) {
    ShowWindow(window, SW_MAXIMIZE);
  }
  return true;
}

std::vector<Monitor> Win32WindowHost::monitors() const {
  std::vector<Monitor> list;
  EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&list));
  return list;
}

PhysicalPosition Win32WindowHost::cursor_position() const {
  POINT cursor{};
  if (!GetCursorPos(&cursor)) return {};
  return {cursor.x, cursor.y};
}

}  // namespace velmora
