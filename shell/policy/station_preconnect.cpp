// The preconnect hint to the station on pages of the private origin.
#include "shell/policy/station_preconnect.hpp"

#include <string>

namespace velmora {

void add_station_preconnect(AssetResponse& response, std::string_view station_url) {
  if (response.status != 200) return;
  for (const auto& [name, value] : response.headers) {
    if (name == "Content-Type" && value.starts_with("text/html")) {
      response.headers.emplace_back("Link", "<" + std::string(station_url) + ">; rel=preconnect");
      return;
    }
  }
}

}  // namespace velmora
