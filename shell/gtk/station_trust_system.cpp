// The shipped program's trust: the system's certificate authorities alone.
#include "shell/gtk/station_trust.hpp"

namespace velmora {

void trust_station_certificate(WebKitWebContext*) {}

}  // namespace velmora
