// Reading a window's configured address as an external address or a path into the asset store.
#include "shell/policy/start_address.hpp"

#include <algorithm>
#include <cctype>

namespace velmora {
namespace {

// RFC 3986: scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), followed by ":".
bool has_scheme(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0 ||
      std::isalpha(static_cast<unsigned char>(address.front())) == 0) {
    return false;
  }
  return std::all_of(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(colon),
                     [](char c) {
                       return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' ||
                              c == '-' || c == '.';
                     });
}

}  // namespace

std::string start_address(std::string_view configured_url, std::string_view private_origin) {
  if (has_scheme(configured_url)) {
    return std::string(configured_url);
  }
  std::string address(private_origin);
  if (configured_url == "index.html") {
    return address;
  }
  if (!configured_url.starts_with('/')) {
    address += '/';
  }
  return address.append(configured_url);
}

}  // namespace velmora
