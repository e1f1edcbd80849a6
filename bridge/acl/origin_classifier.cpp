// Classifies the calling page as local or remote.
#include "bridge/acl/origin_classifier.hpp"

#include <stdexcept>

namespace velmora {

OriginClassifier::OriginClassifier(std::string_view private_origin) {
  const auto url = parse_url(private_origin);
  if (!url || !url->host || url->host->empty()) {
    throw std::invalid_argument("private origin \"" + std::string(private_origin) + "\" has no host");
  }
  scheme_ = url->scheme;
  host_ = *url->host;
  port_ = url->port;
}

CallOrigin OriginClassifier::classify(std::string_view page_address) const {
  CallOrigin origin{CallOrigin::Kind::remote, std::string(page_address), parse_url(page_address)};
  const auto& url = origin.url;
  // One host alone is the program's: a look-alike ("velmora.localhost.", "velmora.x.localhost")
  // is served by nobody of ours, so a page there is someone else's. The program's own pages never
  // carry another port or credentials either.
  if (url && url->host && url->scheme == scheme_ && *url->host == host_ && url->port == port_ &&
      !url->has_credentials) {
    origin.kind = CallOrigin::Kind::local;
  }
  return origin;
}

}  // namespace velmora
