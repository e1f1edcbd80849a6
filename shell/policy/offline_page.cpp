// When a navigation fails for want of a network, a server or a certificate: whether the window
// shows the offline page instead of the engine's own error, what that page says, and its address.
#include "shell/policy/offline_page.hpp"

#include "shell/policy/page_address.hpp"

#include <nlohmann/json.hpp>

#include <charconv>

namespace velmora {
namespace {

constexpr std::string_view kOfflinePage = "/offline.html";
constexpr std::string_view kAttemptParameter = "attempt=";
// Past this the page waits its longest anyway; the bound keeps the number small.
constexpr int kMaxAttempt = 100;

std::string_view reason_name(OfflineReason reason) {
  switch (reason) {
    case OfflineReason::offline:
      return "offline";
    case OfflineReason::certificate:
      return "certificate";
    case OfflineReason::file:
      return "file";
    case OfflineReason::unreachable:
      break;
  }
  return "unreachable";
}

}  // namespace

std::optional<OfflineReason> offline_reason(const LoadFailure& failure, bool network_available) {
  if (!is_web_address(failure.address)) {
    return std::nullopt;
  }
  switch (failure.cause) {
    case LoadFailureCause::cancelled:
      return std::nullopt;
    case LoadFailureCause::certificate_refused:
      return OfflineReason::certificate;
    case LoadFailureCause::connection_refused:
      // Something answered, so the network works whatever the desktop thinks of it.
      return OfflineReason::unreachable;
    case LoadFailureCause::name_not_resolved:
    case LoadFailureCause::network_unreachable:
    case LoadFailureCause::connection_lost:
    case LoadFailureCause::other:
      break;
  }
  return network_available ? OfflineReason::unreachable : OfflineReason::offline;
}

std::string offline_page_address(std::string_view private_origin, OfflineReason reason,
                                 const LoadFailure& failure, int attempt) {
  std::string address(private_origin);
  address.append(kOfflinePage)
      .append("?reason=")
      .append(reason_name(reason))
      .append("&target=")
      .append(percent_encode(failure.address))
      .append("&detail=")
      .append(percent_encode(failure.detail))
      .append("&")
      .append(kAttemptParameter)
      .append(std::to_string(attempt));
  return address;
}

int next_offline_attempt(std::string_view current_address, std::string_view private_origin) {
  if (!current_address.starts_with(private_origin)) {
    return 0;
  }
  std::string_view rest = current_address.substr(private_origin.size());
  if (!rest.starts_with(kOfflinePage)) {
    return 0;
  }
  rest.remove_prefix(kOfflinePage.size());
  if (!rest.empty() && rest.front() != '?' && rest.front() != '#') {
    return 0;
  }
  rest = rest.substr(0, rest.find('#'));
  if (!rest.empty()) {
    rest.remove_prefix(1);
  }
  while (!rest.empty()) {
    const std::size_t end = rest.find('&');
    const std::string_view parameter = rest.substr(0, end);
    if (parameter.starts_with(kAttemptParameter)) {
      const std::string_view digits = parameter.substr(kAttemptParameter.size());
      int attempt = 0;
      const auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), attempt);
      if (error != std::errc() || last != digits.data() + digits.size() || attempt < 0) {
        return 1;
      }
      return attempt >= kMaxAttempt ? kMaxAttempt : attempt + 1;
    }
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return 1;
}

bool is_private_page(std::string_view address, std::string_view private_origin) {
  if (!address.starts_with(private_origin)) {
    return false;
  }
  const std::string_view rest = address.substr(private_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string replace_location_script(std::string_view address) {
  // A JSON string is a JavaScript string literal; ASCII only, and any invalid UTF-8 replaced.
  const std::string literal = nlohmann::json(std::string(address))
                                  .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  return "location.replace(" + literal + ");";
}

std::string_view network_back_script() {
  return "window.dispatchEvent(new Event(\"velmora-network-back\"));";
}

}  // namespace velmora
