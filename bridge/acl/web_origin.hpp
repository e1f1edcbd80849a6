// An address's origin, in the one place every part asks for it: its serialization, and whether two
// addresses share one (the test behind "the station's page" and "the page's own").
#pragma once

#include "bridge/acl/url.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// "scheme://host" with ":port" when the port is not the scheme's default, as the URL standard
// serializes a tuple origin. Nothing for an address without a host (an opaque origin: data:,
// about:blank, a file without a host) or one that does not parse.
[[nodiscard]] std::optional<std::string> serialized_origin(const Url& url);
[[nodiscard]] std::optional<std::string> serialized_origin(std::string_view address);

// Whether two addresses share one tuple origin. Opaque origins are never the same as anything, and
// an address that carries credentials is no page's own.
[[nodiscard]] bool same_origin(const Url& first, const Url& second);
[[nodiscard]] bool same_origin(std::string_view first, std::string_view second);

}  // namespace velmora
