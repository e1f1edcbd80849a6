// The private origin in the engine: a scheme of ours, answered from the embedded asset store.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace velmora {

inline constexpr std::string_view kPrivateScheme = "velmora";
inline constexpr std::string_view kPrivateOriginValue = "velmora://localhost";

// The scheme's handler: `store` is the AssetStore, which must outlive the context.
void answer_private_origin_request(WebKitURISchemeRequest* request, gpointer store);

}  // namespace velmora
