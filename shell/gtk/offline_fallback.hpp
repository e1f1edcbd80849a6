// The offline page in place of the engine's error, for navigations of the window that fail.
#pragma once

#include <webkit2/webkit2.h>

namespace velmora {

// From now on a navigation of `view` that fails for want of a network, a server or a trusted
// certificate shows the offline page of the private origin. An answer of the server, even an
// error page, is shown as it is; a certificate is never accepted in its place. When the desktop
// reports the network back, a page of the private origin in `view` hears of it, and the offline
// page decides whether to try again.
void show_offline_page_on_failure(WebKitWebView* view);

}  // namespace velmora
