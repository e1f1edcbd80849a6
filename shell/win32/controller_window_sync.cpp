// What the engine's documentation asks of a windowed host, from the comments of ICoreWebView2Controller
// in the SDK's WebView2.idl.
#include "shell/win32/controller_window_sync.hpp"

namespace velmora {

void ControllerWindowSync::attach(ICoreWebView2Controller* controller, HWND parent) {
  controller_ = controller;
  if (!controller_) return;
  minimized(IsIconic(parent) != FALSE);
  // Focus stays on the host window, which shows nothing, until the host moves it into the page.
  if (GetFocus() == parent) focus_received();
}

void ControllerWindowSync::focus_received() {
  // "Programmatic": the element that had the focus before, or the page's default one.
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void ControllerWindowSync::moved() {
  // Separate from Bounds: drop-down lists, the find bar and accessibility place themselves by it.
  if (controller_) controller_->NotifyParentWindowPositionChanged();
}

void ControllerWindowSync::minimized(bool minimized) {
  // The engine's child window is not told when its top-level window is minimized; hidden, the
  // page stops rendering and is throttled, while its audio plays on (hiding is not suspending,
  // which only TrySuspend asks for).
  if (controller_) controller_->put_IsVisible(minimized ? FALSE : TRUE);
}

}  // namespace velmora
