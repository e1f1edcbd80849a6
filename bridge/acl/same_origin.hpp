// Whether two addresses share one origin: the test behind "the station's page" and "the page's own".
#pragma once

#include <string_view>

namespace velmora {

// True when both parse, have a host, carry no credentials, and agree on scheme, host and port.
// Opaque origins (no host) are never the same as anything.
[[nodiscard]] bool same_origin(std::string_view first, std::string_view second);

}  // namespace velmora
