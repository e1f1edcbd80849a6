// The engine context that our web views share: the persistent profile, the private origin's
// scheme and the web process extension that carries page calls.
#pragma once

#include "frontend/asset_store.hpp"
#include "shell/gtk/glib_ptr.hpp"

#include <webkit2/webkit2.h>

#include <string>

namespace velmora {

// Website data (cookies, storage, cache) lives under `data_folder`. The private origin is served
// from `store`, which must outlive the context. Each web process loads the extension from
// `extension_folder` and runs `bridge_script` in every document (see shell/gtk/web_extension); its
// media player names `desktop_entry` (our .desktop file's name, without the suffix).
[[nodiscard]] GObjectPtr<WebKitWebContext> make_web_context(const std::string& data_folder,
                                                            const AssetStore& store,
                                                            const std::string& extension_folder,
                                                            const std::string& bridge_script,
                                                            const std::string& desktop_entry);

}  // namespace velmora
