// Downloads never reach the disk: a web address goes to the user's browser, every download is cancelled.
#pragma once

#include "bridge/opener/system_opener.hpp"

#include <webkit2/webkit2.h>

namespace velmora {

// A radio window has no business saving files, and left alone the engine would save any page's
// download into the Downloads folder under a name the server chooses, without asking. So every
// download the context starts is cancelled at once; one of an http or https address is handed to
// `opener` for the default handler (the user's browser), so a station's "download this show" link
// still works there. Blob and data downloads, which only exist inside the page, are just dropped.
void hand_downloads_to_browser(WebKitWebContext* context, SystemOpener opener);

}  // namespace velmora
