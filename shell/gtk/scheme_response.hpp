// Finishing a request to one of our schemes with a response built by the portable code.
#pragma once

#include "frontend/asset_serving.hpp"

#include <webkit2/webkit2.h>

namespace velmora {

// Hands status, headers and body to the engine; the request must not have been finished yet.
void finish_scheme_request(WebKitURISchemeRequest* request, const AssetResponse& response);

}  // namespace velmora
