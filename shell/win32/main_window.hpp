// A native top-level window made from its configuration entry, hidden until the web view's
// engine is known to start.
#pragma once

#include "config/app_config.hpp"
#include "resources/window_icon.hpp"

#include <windows.h>

#include <functional>

namespace velmora {

// The class of the program's main window, by which a later start finds the running one's.
inline constexpr wchar_t kMainWindowClass[] = L"VelmoraRadioWindow";

class MainWindow {
 public:
  struct Events {
    std::function<void(MainWindow& window, const RECT& client)> resized;
    // The window got the keyboard focus, moved on the desktop, or was minimized or came back.
    std::function<void(MainWindow& window)> focused;
    std::function<void(MainWindow& window)> moved;
    std::function<void(MainWindow& window, bool minimized)> minimized;
    // The system's power broadcast, with its event code (WM_POWERBROADCAST's wParam).
    std::function<void(MainWindow& window, WPARAM event)> power;
    // The window is being destroyed: its handle is valid until this returns. The object must
    // outlive the call.
    std::function<void(MainWindow& window)> destroyed;
  };

  // Throws SetupError when the window cannot be created.
  MainWindow(const WindowConfig& entry, const WindowIcon& icon, Events events);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  // Destroys the window if it still exists, without raising `destroyed`.
  ~MainWindow();

  [[nodiscard]] const WindowConfig& entry() const { return entry_; }
  // Null once the window is destroyed.
  [[nodiscard]] HWND handle() const { return window_; }
  [[nodiscard]] RECT client_area() const;

  // Maximized and focused, or as the entry says.
  void show();
  void hide();

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void size_for_its_monitor();

  const WindowConfig& entry_;
  Events events_;
  HWND window_ = nullptr;
  HICON icon_ = nullptr;
};

}  // namespace velmora
