// Turning an {status, headers, body} answer into the engine's scheme response.
#include "shell/gtk/scheme_response.hpp"

#include "shell/gtk/glib_ptr.hpp"

#include <strings.h>

#include <string>

namespace velmora {

void finish_scheme_request(WebKitURISchemeRequest* request, const AssetResponse& response) {
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  const GObjectPtr<GInputStream> body(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  const GObjectPtr<WebKitURISchemeResponse> answer(webkit_uri_scheme_response_new(
      body.get(), static_cast<gint64>(response.body.size())));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status),
                                        nullptr);

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The engine takes the type from here, not from the header list.
    if (strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

}  // namespace velmora
