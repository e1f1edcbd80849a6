// Keeps files dragged onto the window from replacing the page: the host takes such drops.
#pragma once

#include <webkit2/webkit2.h>

namespace velmora {

// Drags from other programs that carry file or link addresses are claimed before the web view
// sees them, so the engine never navigates to a dropped address; drags inside the page and
// plain text keep working. Handing dropped files to page scripts is the events module's job.
void take_address_drops(WebKitWebView* view);

}  // namespace velmora
