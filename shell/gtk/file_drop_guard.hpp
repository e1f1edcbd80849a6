// Files dragged onto the window from other programs: the host takes them, the page hears of them.
#pragma once

#include "modules/event/file_drop_events.hpp"

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace velmora {

// Drags from other programs that carry file or link addresses are claimed before the web view
// sees them, so the engine never navigates to a dropped address; drags inside the page and plain
// text keep working. The files of such a drag are told to the pages of `window_label` through
// `events` (enter, over, drop, leave); links without a file are dropped unannounced.
void take_address_drops(WebKitWebView* view, std::string window_label, std::shared_ptr<FileDropEvents> events);

}  // namespace velmora
