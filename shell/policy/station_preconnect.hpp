// The hint on our own pages that has the engine open its connection to the station early.
#pragma once

#include <string_view>

#include "frontend/asset_serving.hpp"

namespace velmora {

// Adds "Link: <station>; rel=preconnect" to a page (HTML) answered from the private origin. The
// start page's script sends the window to the station a moment after its response arrives; the
// engine reads the header on that response and opens the station's connection (DNS, TCP, TLS)
// meanwhile, so the navigation finds it ready. Scripts, styles, images and failures are left as
// they are. `station_url` is the compiled-in https address, never page input.
// The preconnect link type: HTML, "Link types", "preconnect".
void add_station_preconnect(AssetResponse& response, std::string_view station_url);

}  // namespace velmora
