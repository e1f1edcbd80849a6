// The offline page of a site other than the station: it names that site and waits for a click.
#pragma once

#include "shell/policy/listener_language.hpp"
#include "shell/policy/offline_page.hpp"

#include <string>
#include <string_view>

namespace velmora {

// The offline page's address for `failure` (see offline_page_address). When the failed address
// is not on the station's origin, the address also says so ("site=other"): the page then names
// the failed site instead of "the station", and tries again only when the user asks, since a
// site a link led to is no reason to keep knocking at it. The page speaks `language`.
[[nodiscard]] std::string offline_page_address_for_site(std::string_view private_origin,
                                                        std::string_view station_url,
                                                        OfflineReason reason,
                                                        const LoadFailure& failure, int attempt,
                                                        std::string_view language = kOriginalLanguage);

}  // namespace velmora
