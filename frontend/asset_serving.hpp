// Serving the private origin from the asset store: request address, asset, content type, response.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "frontend/asset_store.hpp"

namespace velmora {

// An asset found for a request path: the plain bytes to send and their content type.
struct ResolvedAsset {
  std::string body;
  std::string_view content_type;  // one of the static texts of content_type_for
};

// No asset, not even the start page: "asset not found: " followed by the normalised path.
struct AssetNotFound {
  std::string message;
};

using AssetResolution = std::variant<ResolvedAsset, AssetNotFound>;

// The one response to a request of the private origin, as the window shell hands it to its engine.
struct AssetResponse {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

using AssetResponder = std::function<void(AssetResponse)>;

// The address cut at its first "?" or "#", less the private
// origin's value in front of it; empty when the address does not begin with that value (another
// host under the private label). `private_origin` is scheme and host with no trailing "/", e.g.
// "http://velmora.localhost"; it must not be empty.
[[nodiscard]] std::string_view request_path_for(std::string_view request_url,
                                                std::string_view private_origin) noexcept;

// Algorithm 2, steps 1 to 3: one trailing "/" dropped, percent-decoded, invalid UTF-8 replaced
// by U+FFFD, then "index.html" when empty, else without its first character (the leading "/").
[[nodiscard]] std::string normalise_request_path(std::string_view request_path);

// Algorithm 2: the asset for a request path, through the fallbacks (the path as it is, + ".html",
// + "/index.html", then "/index.html"), or AssetNotFound when none of them is in the store.
[[nodiscard]] AssetResolution resolve_asset(const AssetStore& store, std::string_view request_path);

// Algorithm 4: the content type for the bytes that will be sent and the normalised request path.
// Sniffed from the bytes unless the path ends with ".svg" or nothing (or "text/plain") is sniffed;
// then by the path's extension, with "text/html" for any extension not in the table.
[[nodiscard]] std::string_view content_type_for(std::string_view bytes,
                                                std::string_view normalised_path) noexcept;

// Algorithm 5: answers one request of the web view to the private origin. Only the request's
// full address matters (method, headers and body do not). `respond` is called exactly once,
// before this returns: status 200 with the asset, or status 400 with the not-found text.
void answer_asset_request(const AssetStore& store, std::string_view request_url,
                          std::string_view private_origin, const AssetResponder& respond);

}  // namespace velmora
