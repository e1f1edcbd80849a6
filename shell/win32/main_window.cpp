// The main window: class, style from the entry, DPI-scaled size, icon, and its few messages.
#include "shell/win32/main_window.hpp"

#include "shell/policy/setup_error.hpp"
#include "shell/win32/system_theme.hpp"
#include "shell/win32/wide_text.hpp"
#include "shell/win32/window_icon.hpp"

#include <dwmapi.h>

#include <cmath>
#include <string_view>
#include <utility>

namespace velmora {
namespace {

// The executable's icon group, which Windows also shows for the file.
constexpr WORD kIconGroupId = 32512;

void register_window_class(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.style = CS_HREDRAW | CS_VREDRAW;
    type.lpfnWndProc = procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hIcon = LoadIconW(type.hInstance, MAKEINTRESOURCEW(kIconGroupId));
    type.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // The background follows the app mode (WM_ERASEBKGND below), not the class.
    type.hbrBackground = nullptr;
    type.lpszClassName = kMainWindowClass;
    return RegisterClassExW(&type) != 0;
  }();
  if (!registered) {
    throw SetupError("cannot register the window class (error " + std::to_string(GetLastError()) + ")");
  }
}

DWORD style_for(const WindowConfig& entry) {
  DWORD style = WS_OVERLAPPEDWINDOW;
  if (!entry.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME);
  if (!entry.maximizable || !entry.resizable) style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
  if (!entry.minimizable) style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
  if (!entry.decorations) style = WS_POPUP | WS_THICKFRAME;
  return style;
}

DWORD extended_style_for(const WindowConfig& entry) {
  DWORD style = 0;
  if (entry.skipTaskbar) style |= WS_EX_TOOLWINDOW;
  if (entry.alwaysOnTop) style |= WS_EX_TOPMOST;
  return style;
}

// The title bar in the app mode's colours: "DWMWA_USE_IMMERSIVE_DARK_MODE ... Allows the window
// frame for this window to be drawn in dark mode colors when the dark mode system setting is
// enabled" (Windows 11, and Windows 10 from 20H1); builds of Windows 10 before that knew the same
// attribute as 19. https://learn.microsoft.com/en-us/windows/win32/api/dwmapi/ne-dwmapi-dwmwindowattribute
void follow_app_mode(HWND window) {
  constexpr DWORD kImmersiveDarkMode = 20;
  constexpr DWORD kImmersiveDarkModeBefore20H1 = 19;
  const BOOL dark = system_app_theme() == Theme::dark ? TRUE : FALSE;
  if (FAILED(DwmSetWindowAttribute(window, kImmersiveDarkMode, &dark, sizeof dark))) {
    DwmSetWindowAttribute(window, kImmersiveDarkModeBefore20H1, &dark, sizeof dark);
  }
  InvalidateRect(window, nullptr, TRUE);
}

int scaled(double logical, UINT dpi) { return static_cast<int>(std::lround(logical * dpi / 96.0)); }

}  // namespace

MainWindow::MainWindow(const WindowConfig& entry, const WindowIcon& icon, Events events)
    : entry_(entry), events_(std::move(events)) {
  register_window_class(&MainWindow::procedure);
  // Position and size are the system's first; the size is corrected once the window knows its
  // monitor, whose DPI scales the logical size.
  const std::wstring title = utf16(entry.title);
  window_ = CreateWindowExW(extended_style_for(entry), kMainWindowClass, title.c_str(), style_for(entry),
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
  if (window_ == nullptr) {
    throw SetupError("cannot create the window \"" + entry.label + "\" (error " + std::to_string(GetLastError()) +
                     ")");
  }
  if (!entry.closable) {
    EnableMenuItem(GetSystemMenu(window_, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  }
  size_for_its_monitor();
  follow_app_mode(window_);

  // The title bar shows the small icon; the large one is cleared, so the class's icon group
  // stands for the window in the task switcher.
  icon_ = make_window_icon(icon);
  SendMessageW(window_, WM_SETICON, ICON_BIG, 0);
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
}

MainWindow::~MainWindow() {
  events_ = {};
  if (window_ != nullptr) DestroyWindow(window_);
}

RECT MainWindow::client_area() const {
  RECT client{};
  GetClientRect(window_, &client);
  return client;
}

void MainWindow::show() {
  if (!entry_.visible) return;
  ShowWindow(window_, entry_.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  if (entry_.focus) {
    SetForegroundWindow(window_);
    SetFocus(window_);
  }
}

void MainWindow::hide() {
  if (window_ != nullptr) ShowWindow(window_, SW_HIDE);
}

void MainWindow::size_for_its_monitor() {
  const UINT dpi = GetDpiForWindow(window_);
  RECT frame{0, 0, scaled(entry_.width, dpi), scaled(entry_.height, dpi)};
  AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)), dpi);
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* created = static_cast<MainWindow*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
    created->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return self->handle(window, message, wparam, lparam);
}

LRESULT MainWindow::handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (events_.minimized && (wparam == SIZE_MINIMIZED || wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED)) {
        events_.minimized(*this, wparam == SIZE_MINIMIZED);
      }
      if (events_.resized && wparam != SIZE_MINIMIZED) events_.resized(*this, client_area());
      return 0;
    case WM_SETFOCUS:
      if (events_.focused) events_.focused(*this);
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      if (events_.moved) events_.moved(*this);
      return message == WM_MOVING ? TRUE : 0;
    case WM_DPICHANGED: {
      // The system suggests the rectangle that keeps the logical size on the new monitor.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_ERASEBKGND: {
      // Seen only before the web view's first paint, and around it while the window grows.
      const BackdropColour colour = backdrop_for(system_app_theme());
      HBRUSH brush = CreateSolidBrush(RGB(colour.red, colour.green, colour.blue));
      RECT client{};
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wparam), &client, brush);
      DeleteObject(brush);
      return TRUE;
    }
    case WM_SETTINGCHANGE:
      // The user switched the app mode (Settings, Personalization, Colors).
      if (lparam != 0 && std::wstring_view(reinterpret_cast<const wchar_t*>(lparam)) == L"ImmersiveColorSet") {
        follow_app_mode(window);
      }
      return DefWindowProcW(window, message, wparam, lparam);
    case WM_POWERBROADCAST:
      // Sent to every top-level window; "An application should return TRUE if it processes this
      // message." https://learn.microsoft.com/en-us/windows/win32/power/wm-powerbroadcast
      if (events_.power) events_.power(*this, wparam);
      return TRUE;
    case WM_ENDSESSION:
      // The session ends, or the restart manager closes the program (a runtime being removed
      // under it, an update): the window goes as if closed, so the web view and its engine end
      // cleanly; registered for restart, the program comes back when the restart manager allows.
      // https://learn.microsoft.com/en-us/windows/win32/rstmgr/guidelines-for-applications
      if (wparam != FALSE) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      if (events_.destroyed) events_.destroyed(*this);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      if (icon_ != nullptr) DestroyIcon(icon_);
      icon_ = nullptr;
      return DefWindowProcW(window, message, wparam, lparam);
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace velmora
