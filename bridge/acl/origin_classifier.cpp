// Classifies the calling page as local or remote.
#include "bridge/acl/origin_classifier.hpp"

#include <algorithm>
#include <stdexcept>

namespace velmora {

OriginClassifier::OriginClassifier(std::string_view private_origin, std::vector<std::string> served_schemes)
    : served_schemes_(std::move(served_schemes)) {
  const auto url = parse_url(private_origin);
  if (!url || !url->host || url->host->empty()) {
    throw std::invalid_argument("private origin \"" + std::string(private_origin) + "\" has no host");
  }
  scheme_ = url->scheme;
  host_ = *url->host;
}

CallOrigin OriginClassifier::classify(std::string_view page_address) const {
  CallOrigin origin{CallOrigin::Kind::remote, std::string(page_address), parse_url(page_address)};
  if (!origin.url || !origin.url->host || origin.url->scheme != scheme_) return origin;

  // Only a host with a dot has a first label: a bare "http://velmora/" is a network host, and the
  // web view serves the program's schemes under "<scheme>." names only.
  const std::string& host = *origin.url->host;
  const auto dot = host.find('.');
  const bool served = dot != std::string::npos &&
                      std::find(served_schemes_.begin(), served_schemes_.end(),
                                std::string_view(host).substr(0, dot)) != served_schemes_.end();
  if (host == host_ || served) origin.kind = CallOrigin::Kind::local;
  return origin;
}

}  // namespace velmora
