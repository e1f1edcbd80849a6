// Reading and writing the addresses our own pages travel with: web addresses, encoded values.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// RFC 3986 unreserved characters stay; every other byte is percent-encoded, so no value can end
// its parameter early or smuggle in another one.
[[nodiscard]] std::string percent_encode(std::string_view text);

// Whether `address` is an http or https address: a page of the web, not one of ours or a script.
[[nodiscard]] bool is_web_address(std::string_view address);

}  // namespace velmora
