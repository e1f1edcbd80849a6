// Serving the private origin: each request of its one host goes to answer_asset_request.
#include "shell/gtk/asset_scheme.hpp"

#include "frontend/asset_serving.hpp"
#include "shell/policy/private_origin_reach.hpp"
#include "shell/policy/station_preconnect.hpp"
#include "shell/gtk/scheme_response.hpp"
#include "velmora/station.hpp"

namespace velmora {

void answer_private_origin_request(WebKitURISchemeRequest* request, gpointer store) {
  const char* address = webkit_uri_scheme_request_get_uri(request);
  if (address == nullptr || !is_private_origin_address(address, kPrivateOriginValue)) {
    // Another host of our scheme is nobody's: refused, nothing of ours served there.
    GError* refused = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not a page of this program");
    webkit_uri_scheme_request_finish_error(request, refused);
    g_error_free(refused);
    return;
  }
  answer_asset_request(*static_cast<const AssetStore*>(store), address, kPrivateOriginValue,
                       [request](AssetResponse response) {
                         add_station_preconnect(response, kStationUrl);
                         finish_scheme_request(request, response);
                       });
}

}  // namespace velmora
