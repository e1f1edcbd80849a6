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
  port_ = url->port;
}

CallOrigin OriginClassifier::classify(std::string_view page_address) const {
  CallOrigin origin{CallOrigin::Kind::remote, std::string(page_address), parse_url(page_address)};
  const auto& url = origin.url;
  // The program's own pages never carry another port or credentials; an address with either is
  // fetched from somewhere else, whatever its host says.
  if (!url || !url->host || url->scheme != scheme_ || url->port != port_ || url->has_credentials) return origin;

  const std::string& host = *url->host;
  if (host == host_ || is_served_scheme_host(host)) origin.kind = CallOrigin::Kind::local;
  return origin;
}

bool OriginClassifier::is_served_scheme_host(std::string_view host) const {
  // The web view gives each served scheme a "<scheme>.localhost" host. Only names under
  // ".localhost" count: they never reach the network, while "<scheme>.example.org" could.
  constexpr std::string_view kLocalhost = ".localhost";
  const auto dot = host.find('.');
  if (dot == std::string_view::npos || !host.ends_with(kLocalhost)) return false;
  return std::find(served_schemes_.begin(), served_schemes_.end(), host.substr(0, dot)) != served_schemes_.end();
}

}  // namespace velmora
