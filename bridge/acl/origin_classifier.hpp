// Tells local pages (the program's private origin) from remote ones by the calling page's address.
#pragma once

#include "bridge/acl/call_origin.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class OriginClassifier {
 public:
  // `private_origin` is where the embedded pages are served from ("velmora://localhost" on Linux,
  // "http://velmora.localhost" on Windows); `served_schemes` names the schemes the program serves.
  // Throws std::invalid_argument when the origin has no host.
  OriginClassifier(std::string_view private_origin, std::vector<std::string> served_schemes);

  // Local when the page has the private origin's scheme, host and port, or its scheme and a
  // "<served scheme>.localhost" host (the form the web view gives such schemes on Windows), and
  // carries no credentials. Everything else is remote, with its full address.
  [[nodiscard]] CallOrigin classify(std::string_view page_address) const;

 private:
  [[nodiscard]] bool is_served_scheme_host(std::string_view host) const;

  std::string scheme_;
  std::string host_;
  std::optional<std::uint16_t> port_;
  std::vector<std::string> served_schemes_;
};

}  // namespace velmora
