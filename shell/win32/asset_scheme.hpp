// Registering the private origin with the engine's resource-request filter.
#pragma once

#include "WebView2.h"

namespace velmora {

// Requests for the private origin from every document and frame reach the WebResourceRequested
// handler where the runtime can promise that (ICoreWebView2_22); an older runtime gets the first
// filter call, which covers the main frame and frames of its origin only.
HRESULT add_private_origin_filter(ICoreWebView2* view);

}  // namespace velmora
