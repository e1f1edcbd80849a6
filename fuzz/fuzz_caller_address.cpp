// Fuzzes the caller's address from what the engine reports about a frame: the address keeps the
// reported origin's scheme, host and port, and is local or the station's only when that origin is.
// Input: the reported origin, a newline, the reported document address.
#include "bridge/acl/origin_classifier.hpp"
#include "bridge/acl/url.hpp"
#include "bridge/acl/url_pattern.hpp"
#include "bridge/transport/caller_address.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const OriginClassifier classifier("velmora://localhost");
  static const UrlPattern station("https://velmora.radio");
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const std::size_t newline = input.find('\n');
  const std::string_view origin = input.substr(0, newline);
  const std::string_view url = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  const std::string address = calling_page_address({origin, url});
  const CallOrigin classified = classifier.classify(address);
  const bool is_station = classified.url && station.matches(*classified.url);
  const auto reported = parse_url(origin);

  if (address == "null") {
    if (classified.is_local() || is_station) std::abort();
    return 0;
  }
  // Anything but "null" keeps the reported origin's scheme, host and port, and no credentials.
  if (!reported || !classified.url || classified.url->scheme != reported->scheme ||
      classified.url->host != reported->host || classified.url->port != reported->port ||
      classified.url->has_credentials) {
    std::abort();
  }
  if (classified.is_local() && !classifier.classify(origin).is_local()) std::abort();
  if (is_station && !(reported->scheme == "https" && reported->host == "velmora.radio")) std::abort();
  return 0;
}
