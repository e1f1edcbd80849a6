// Keeps a windowed engine controller in step with its host window: keyboard focus, the window's
// moves and its minimized state, none of which reach the engine's child window by themselves.
#pragma once

#include "WebView2.h"

#include <windows.h>
#include <wrl/client.h>

namespace velmora {

class ControllerWindowSync {
 public:
  // Takes the controller once the engine has made it: shown unless the window is minimized, and
  // given the keyboard focus when the window holds it.
  void attach(ICoreWebView2Controller* controller, HWND parent);
  // The host window got the keyboard focus (start-up, Alt+Tab back, a click on its frame).
  void focus_received();
  // The host window moved on the desktop.
  void moved();
  // The host window was minimized, or came back from it.
  void minimized(bool minimized);

 private:
  Microsoft::WRL::ComPtr<ICoreWebView2Controller> controller_;
};

}  // namespace velmora
