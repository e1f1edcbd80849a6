// The host's half of the stream keeper on WebKitGTK: the keeper in the station's documents, and the
// clock, the network and the machine's wake-ups that time its tries.
#pragma once

#include <webkit2/webkit2.h>

namespace velmora {

// Puts the stream keeper into every document of `view` whose origin is the station's (frames
// included, other sites' never, our own pages never) and answers it by the window's retry
// schedule. Everything it keeps goes with the view.
void keep_streams_playing(WebKitWebView* view);

}  // namespace velmora
