// A web view as a window entry describes it, with the scripts that start every top-level document.
#pragma once

#include "config/app_config.hpp"
#include "modules/event/file_drop_events.hpp"

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

namespace velmora {

// Where files dropped on the view are told: the pages of the window with this label.
struct DropReporting {
  std::string window_label;
  std::shared_ptr<FileDropEvents> events;
};

// Returns a floating widget for the window to take. Media may start without a click; zoom
// shortcuts stay off; with `dragDropEnabled` the host takes file drops and reports them.
[[nodiscard]] WebKitWebView* create_web_view(WebKitWebContext* context, const WindowConfig& window,
                                             const std::vector<std::string>& document_start_scripts,
                                             DropReporting drops);

}  // namespace velmora
