// Serving the private origin: each request's address goes to answer_asset_request.
#include "shell/gtk/asset_scheme.hpp"

#include "frontend/asset_serving.hpp"
#include "shell/gtk/scheme_response.hpp"

namespace velmora {

void answer_private_origin_request(WebKitURISchemeRequest* request, gpointer store) {
  answer_asset_request(*static_cast<const AssetStore*>(store),
                       webkit_uri_scheme_request_get_uri(request), kPrivateOriginValue,
                       [request](const AssetResponse& response) {
                         finish_scheme_request(request, response);
                       });
}

}  // namespace velmora
