// The placement a minimized window keeps, from GetWindowPlacement: its normal rectangle is in
// workspace coordinates (the monitor's work area's origin) unless it is a tool window, and
// WPF_RESTORETOMAXIMIZED says it comes back maximized:
// https://learn.microsoft.com/en-us/windows/win32/api/winuser/ns-winuser-windowplacement
#include "shell/win32/minimized_placement.hpp"

namespace velmora {
namespace {

WINDOWPLACEMENT placement_of(HWND window, bool& known) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  known = GetWindowPlacement(window, &placement) != FALSE;
  return placement;
}

// How far the frame reaches beyond the client area on each side (left and top negative).
RECT frame_insets(HWND window) {
  RECT insets{0, 0, 0, 0};
  AdjustWindowRectExForDpi(&insets, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), GetDpiForWindow(window));
  return insets;
}

}  // namespace

std::optional<ComingBackPlacement> coming_back_placement(HWND window) {
  bool known = false;
  const WINDOWPLACEMENT placement = placement_of(window, known);
  if (!known) return std::nullopt;
  RECT normal = placement.rcNormalPosition;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST), &monitor)) return std::nullopt;
  if ((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) == 0) {
    OffsetRect(&normal, monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top);
  }
  const RECT insets = frame_insets(window);
  ComingBackPlacement back;
  back.maximized = (placement.flags & WPF_RESTORETOMAXIMIZED) != 0;
  if (back.maximized) {
    // A maximized window fills its monitor's work area with its client area and the title bar;
    // the sizing border lies beyond the work area's edges.
    const RECT& work = monitor.rcWork;
    back.frame = {work.left + insets.left, work.top - insets.bottom, work.right + insets.right,
                  work.bottom + insets.bottom};
  } else {
    back.frame = normal;
  }
  back.client = {back.frame.left - insets.left, back.frame.top - insets.top, back.frame.right - insets.right,
                 back.frame.bottom - insets.bottom};
  return back;
}

bool set_comes_back_maximized(HWND window, bool maximized) {
  bool known = false;
  WINDOWPLACEMENT placement = placement_of(window, known);
  if (!known) return false;
  if (maximized) {
    placement.flags |= WPF_RESTORETOMAXIMIZED;
  } else {
    placement.flags &= ~static_cast<UINT>(WPF_RESTORETOMAXIMIZED);
  }
  // Minimized it stays, and it is not activated: a page cannot bring the window up this way.
  placement.showCmd = SW_SHOWMINNOACTIVE;
  return SetWindowPlacement(window, &placement) != FALSE;
}

}  // namespace velmora
