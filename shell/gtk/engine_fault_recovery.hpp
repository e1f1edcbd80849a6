// The window's web view recovers by itself when the engine's web or network process ends.
#pragma once

#include <webkit2/webkit2.h>

namespace velmora {

// From now on, when the web process of `view` ends (a crash, the memory ceiling, the system), or
// the network process that serves it, the view loads again what it showed, or the station; after three such ends in two minutes it shows
// our stopped page instead and waits for the listener. One line on standard error each time.
void recover_from_web_process_faults(WebKitWebView* view);

}  // namespace velmora
