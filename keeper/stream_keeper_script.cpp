// Assembling the stream keeper's page script from the embedded .js files.
#include "keeper/stream_keeper_script.hpp"

#include "bridge/acl/url.hpp"
#include "bridge/acl/web_origin.hpp"
#include "keeper/stream_keeper_js.hpp"

#include <nlohmann/json.hpp>

#include <optional>

namespace velmora {

// Builds the script text that calls the embedded keeper with the station's origin and the
// backend's transport, and the address pattern for the station's documents. A station address
// without a usable origin or host gives an empty string, not an error.
std::string station_origin(std::string_view station_url) {
  return serialized_origin(station_url).value_or("");
}

std::string station_address_pattern(std::string_view station_url) {
  const std::optional<Url> url = parse_url(station_url);
  if (!url || !url->host) {
    return {};
  }
  return url->scheme + "://" + *url->host + "/*";
}

std::string stream_keeper_script(std::string_view station_url, std::string_view transport) {
  const nlohmann::json origin = station_origin(station_url);
  std::string script("(");
  // dump() quotes and escapes the origin as a string literal, while `transport` goes in unquoted,
  // as code.
  script.append(embedded::stream_keeper_js)
      .append(")(")
      .append(origin.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace))
      .append(", ")
      .append(transport)
      .append(");\n");
  return script;
}

}  // namespace velmora
