// An address's origin.
#include "bridge/acl/web_origin.hpp"

namespace velmora {
namespace {

// Writes a parsed address out as an origin or compares two of them; the overloads that take text
// parse it first and then call those that take a Url. Both paths ask has_tuple_origin, so a
// missing or empty host yields no origin and no match.
bool has_tuple_origin(const Url& url) { return url.host && !url.host->empty(); }

}  // namespace

std::optional<std::string> serialized_origin(const Url& url) {
  if (!has_tuple_origin(url)) return std::nullopt;
  std::string origin = url.scheme + "://" + *url.host;
  if (url.port) origin.append(":").append(url.port_text());
  return origin;
}

std::optional<std::string> serialized_origin(std::string_view address) {
  const std::optional<Url> url = parse_url(address);
  return url ? serialized_origin(*url) : std::nullopt;
}

bool same_origin(const Url& first, const Url& second) {
  // Testing only `first` for a host is enough, since the equality below then gives `second` the
  // same one.
  return has_tuple_origin(first) && !first.has_credentials && !second.has_credentials &&
         first.scheme == second.scheme && first.host == second.host && first.port == second.port;
}

bool same_origin(std::string_view first, std::string_view second) {
  const std::optional<Url> a = parse_url(first);
  const std::optional<Url> b = parse_url(second);
  return a && b && same_origin(*a, *b);
}

}  // namespace velmora
