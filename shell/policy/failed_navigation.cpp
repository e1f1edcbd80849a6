// Whether a failed navigation of the window brings the offline page.
#include "shell/policy/failed_navigation.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace velmora {
namespace {

// An address as engines report it: scheme and host in lower case, the root path of an address
// without one, no fragment. Enough to tell the station's own address from another.
std::string comparable(std::string_view address) {
  address = address.substr(0, address.find('#'));
  const std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return std::string(address);
  const std::size_t path = std::min(address.find_first_of("/?", scheme + 3), address.size());
  std::string head(address.substr(0, path));
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
  const std::string_view rest = address.substr(path);
  return rest.starts_with('/') ? head.append(rest) : head.append("/").append(rest);
}

}  // namespace

FailedNavigationVerdict judge_failed_navigation(const FailedNavigation& failed, bool grace_passed) {
  if (failed.superseded || failed.ours || failed.committed_document || failed.private_address) {
    return FailedNavigationVerdict::leave;
  }
  if (failed.error_page) return FailedNavigationVerdict::offline_page;
  // Without a page the failure may still turn out a download, whose announcement pairs with it;
  // an address that downloaded a moment ago says so too, but only once the grace has passed
  // without a download of its own: a retry of the same address must still meet its own.
  if (!grace_passed) return FailedNavigationVerdict::wait_for_download;
  return failed.page_before_still_shown || failed.recently_downloaded ? FailedNavigationVerdict::leave
                                                                      : FailedNavigationVerdict::offline_page;
}

OwnPageDownloadAction judge_own_page_download(std::string_view downloaded, std::string_view station,
                                              bool station_tried_again) {
  if (station_tried_again || comparable(downloaded) == comparable(station)) return OwnPageDownloadAction::offline_page;
  return OwnPageDownloadAction::station_again;
}

}  // namespace velmora
