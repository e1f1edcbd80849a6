// Which certificates the station's website may present beyond those the system trusts.
#pragma once

#include <webkit2/webkit2.h>

namespace velmora {

// The shipped program adds none. Only a build whose station is a server on loopback (the
// end-to-end tests', the demo's) trusts that server's throwaway certificate. Throws SetupError when that file cannot be read.
void trust_station_certificate(WebKitWebContext* context);

}  // namespace velmora
