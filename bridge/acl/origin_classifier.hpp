// Tells local pages (the program's private origin) from remote ones by the calling page's address.
#pragma once

#include "bridge/acl/call_origin.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class OriginClassifier {
 public:
  // `private_origin` is where the embedded pages are served from ("velmora://localhost" on Linux,
  // "http://velmora.localhost" on Windows). Throws std::invalid_argument when it has no host.
  explicit OriginClassifier(std::string_view private_origin);

  // Local when the page has exactly the private origin's scheme, host and port, compared as the
  // URL parser leaves them (letter case and a default port make no difference; a trailing dot, or
  // any other host under the same label, does), and carries no credentials. Everything else is
  // remote, with its full address.
  [[nodiscard]] CallOrigin classify(std::string_view page_address) const;

 private:
  std::string scheme_;
  std::string host_;
  std::optional<std::uint16_t> port_;
};

}  // namespace velmora
