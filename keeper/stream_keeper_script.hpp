// The stream keeper's page script for one station and one backend's transport, and where it runs.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The station's origin as pages see it (location.origin), e.g. "https://radio.example:8443";
// empty when `station_url` has no host.
[[nodiscard]] std::string station_origin(std::string_view station_url);

// The station's documents as an engine's URL pattern matches them, host alone ("https://host/*").
[[nodiscard]] std::string station_address_pattern(std::string_view station_url);

// The keeper (keeper/stream_keeper.js) called with the station's origin and with
// `transport`, a script expression that evaluates to the backend's send(message) function. It
// runs in a document only when the document's origin is exactly the station's.
[[nodiscard]] std::string stream_keeper_script(std::string_view station_url, std::string_view transport);

}  // namespace velmora
