// A web view as a window entry describes it, with the scripts that start every top-level document.
#pragma once

#include "app/config/app_config.hpp"

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace velmora {

// Returns a floating widget for the window to take. Media may start without a click; zoom
// shortcuts stay off; with `dragDropEnabled` the host takes file drops.
[[nodiscard]] WebKitWebView* create_web_view(WebKitWebContext* context, const WindowConfig& window,
                                             const std::vector<std::string>& document_start_scripts);

}  // namespace velmora
