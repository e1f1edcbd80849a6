// The offline page of a site other than the station.
#include "shell/policy/offline_site.hpp"

#include "bridge/acl/web_origin.hpp"

#include <utility>

namespace velmora {

std::string offline_page_address_for_site(std::string_view private_origin,
                                          std::string_view station_url, OfflineReason reason,
                                          const LoadFailure& failure, int attempt,
                                          std::string_view language) {
  std::string address = offline_page_address(private_origin, reason, failure, attempt);
  // The address already has a query beginning with "?reason=", so this parameter joins with "&".
  if (!same_origin(failure.address, station_url)) address += "&site=other";
  // The language goes on last: "ru" adds "lang=ru" to the query, while kOriginalLanguage leaves
  // the address as built.
  return page_address_in(std::move(address), language);
}

}  // namespace velmora
