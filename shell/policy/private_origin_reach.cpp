// Who may show a page of the private origin.
#include "shell/policy/private_origin_reach.hpp"

#include "bridge/acl/url.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace velmora {
namespace {

// The address as engines report a navigation's: an origin alone gets its root path.
std::string with_path(std::string_view address) {
  std::string text(address);
  const std::size_t scheme_end = text.find("://");
  if (scheme_end != std::string::npos && text.find_first_of("/?#", scheme_end + 3) == std::string::npos) {
    text += '/';
  }
  return text;
}

}  // namespace

// By scheme, host and port alone: a user name in front of the host changes nothing of where the
// address leads.
bool is_private_origin_address(std::string_view address, std::string_view private_origin) {
  const std::optional<Url> url = parse_url(address);
  const std::optional<Url> ours = parse_url(private_origin);
  return url && ours && url->host && url->scheme == ours->scheme && url->host == ours->host && url->port == ours->port;
}

PrivateOriginReach::PrivateOriginReach(std::string private_origin) : origin_(std::move(private_origin)) {}

void PrivateOriginReach::program_navigates(std::string_view address) {
  if (!is_private_origin_address(address, origin_)) return;
  if (expected_.size() == kMostExpected) expected_.pop_front();
  expected_.push_back(with_path(address));
}

bool PrivateOriginReach::top_may_go(std::string_view target, std::string_view current, bool redirected) {
  if (!is_private_origin_address(target, origin_)) return true;
  if (redirected) return false;
  const auto expected = std::find(expected_.begin(), expected_.end(), with_path(target));
  if (expected != expected_.end()) {
    expected_.erase(expected);
    return true;
  }
  return is_private_origin_address(current, origin_);
}

bool PrivateOriginReach::frame_may_go(std::string_view target, std::string_view top) const {
  return !is_private_origin_address(target, origin_) || is_private_origin_address(top, origin_);
}

}  // namespace velmora
