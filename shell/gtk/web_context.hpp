// The engine context that our web views share: the persistent profile and the schemes of ours.
#pragma once

#include "frontend/asset_store.hpp"
#include "shell/gtk/call_endpoint.hpp"
#include "shell/gtk/glib_ptr.hpp"

#include <webkit2/webkit2.h>

#include <string>

namespace velmora {

// Website data (cookies, storage, cache) lives under `data_folder`. The private origin is served
// from `store` and calls go to `endpoint`; both must outlive the context.
[[nodiscard]] GObjectPtr<WebKitWebContext> make_web_context(const std::string& data_folder,
                                                            const AssetStore& store,
                                                            CallEndpoint& endpoint);

}  // namespace velmora
