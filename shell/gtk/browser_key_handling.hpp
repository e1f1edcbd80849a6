// The browser's keys and the mouse's Back and Forward buttons on the window's web view, as the
// portable set decides them (shell/policy/browser_keys.hpp).
#pragma once

#include <webkit2/webkit2.h>

namespace velmora {

// F5 and Ctrl+R load the page again; history, print and find keys, and the mouse's side buttons,
// reach neither the engine nor the page.
void handle_browser_keys(WebKitWebView* view);

}  // namespace velmora
