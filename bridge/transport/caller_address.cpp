// Taking the calling page's address from the engine's report: the origin first, the URL within it.
#include "shell/common/caller_address.hpp"

#include "bridge/acl/url.hpp"

#include <optional>

namespace velmora {
namespace {

constexpr std::string_view kOpaque = "null";

std::string serialized_origin(const Url& url) {
  std::string text = url.scheme + "://" + url.host.value_or("");
  if (url.port) text += ":" + url.port_text();
  return text;
}

bool same_origin(const Url& a, const Url& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

}  // namespace

std::string calling_page_address(const FrameReport& frame) {
  // Only an exact origin serialization counts: anything else the engine could not have meant.
  const std::optional<Url> origin = parse_url(frame.origin);
  if (!origin || !origin->host || origin->host->empty() || origin->has_credentials ||
      serialized_origin(*origin) != frame.origin) {
    return std::string(kOpaque);
  }
  const std::optional<Url> url = parse_url(frame.url);
  if (url && !url->has_credentials && same_origin(*url, *origin)) {
    return std::string(frame.url);
  }
  return std::string(frame.origin) + "/";
}

}  // namespace velmora
