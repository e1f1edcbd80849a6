// Fuzzes address parsing and the station's URL pattern: no crash, and what parses is stable.
#include "bridge/acl/url.hpp"
#include "bridge/acl/url_pattern.hpp"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const UrlPattern station("https://velmora.radio");
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);

  const auto url = parse_url(input);
  if (station.matches(input) && !(url && url->scheme == "https" && url->host == "velmora.radio")) std::abort();

  // A parsed scheme, host and port, written out and read again, come back unchanged.
  if (url && url->host && is_special_scheme(url->scheme)) {
    const std::string port = url->port ? ":" + url->port_text() : "";
    const auto again = parse_url(url->scheme + "://" + *url->host + port + "/");
    if (!again || again->scheme != url->scheme || again->host != url->host || again->port != url->port) std::abort();
  }

  // The same bytes as a pattern: compile or refuse, never crash.
  try {
    const UrlPattern pattern(input);
    (void)pattern.matches(input);
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
