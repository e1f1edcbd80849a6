// The page a web view shows and keeps in its history, as opposed to one it is only navigating to.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace velmora {

// The committed page: during a navigation (one that fails, or turns into a download) the view's
// active address is already the new one, but the page on screen, and in the history, is still
// this.
[[nodiscard]] std::string committed_page(WebKitWebView* view);

}  // namespace velmora
