// Where a window's web view goes first: its configured address, read against the private origin.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// An external address (one with a scheme) stays as it is. A path into the asset store is joined
// to the private origin, except the start page "index.html", for which the bare origin stands:
// the origin's answer for "/" is the start page.
[[nodiscard]] std::string start_address(std::string_view configured_url,
                                        std::string_view private_origin);

}  // namespace velmora
