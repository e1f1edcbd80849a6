// Taking the calling page's address from the engine's report: the origin first, the URL within it.
#include "bridge/transport/caller_address.hpp"

#include "bridge/acl/url.hpp"
#include "bridge/acl/web_origin.hpp"

#include <optional>

namespace velmora {
namespace {

constexpr std::string_view kOpaque = "null";

}  // namespace

std::string calling_page_address(const FrameReport& frame) {
  // Only an exact origin serialization counts: anything else the engine could not have meant.
  const std::optional<Url> origin = parse_url(frame.origin);
  if (!origin || origin->has_credentials || serialized_origin(*origin) != frame.origin) {
    return std::string(kOpaque);
  }
  const std::optional<Url> url = parse_url(frame.url);
  if (url && same_origin(*url, *origin)) {
    return std::string(frame.url);
  }
  return std::string(frame.origin) + "/";
}

}  // namespace velmora
