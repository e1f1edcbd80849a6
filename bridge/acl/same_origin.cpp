// Whether two addresses share one origin.
#include "shell/common/same_origin.hpp"

#include "bridge/acl/url.hpp"

#include <optional>

namespace velmora {

bool same_origin(std::string_view first, std::string_view second) {
  const std::optional<Url> a = parse_url(first);
  const std::optional<Url> b = parse_url(second);
  return a && b && a->host && !a->has_credentials && !b->has_credentials && a->scheme == b->scheme &&
         a->host == b->host && a->port == b->port;
}

}  // namespace velmora
