// When a navigation fails for want of a network, a server or a certificate: whether the window
// shows the offline page instead of the engine's own error, what that page says, and its address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Why a navigation of the window failed, as a backend reads its engine's error.
enum class LoadFailureCause {
  cancelled,            // replaced by another navigation or turned into a download: not a failure
  name_not_resolved,    // the host's name did not resolve
  connection_refused,   // the host answered that nothing listens on the port
  network_unreachable,  // no route to the host, or the connection timed out
  connection_lost,      // the connection broke before the page arrived
  certificate_refused,  // the server's certificate is not trusted: never bypassed
  other,
};

struct LoadFailure {
  LoadFailureCause cause = LoadFailureCause::other;
  std::string address;  // the address whose navigation failed
  std::string detail;   // the engine's own description, shown below the plain sentence
};

// The one plain sentence the page says.
enum class OfflineReason {
  offline,      // this machine has no network
  unreachable,  // the network is there, the station's server is not
  certificate,  // the station's certificate was refused; retried only on the user's request
  file,         // the station's address answered with a file to save, not a page (a misconfigured
                // server, a captive portal); retried at growing intervals like an outage
};

// Whether the failure is the listener's to see on the offline page, and for what reason. Nothing
// for a cancelled navigation and for an address that is not http or https (our own origin
// included), so an error of the offline page can never loop back to it. `network_available` is
// what the desktop says of the network right now.
[[nodiscard]] std::optional<OfflineReason> offline_reason(const LoadFailure& failure,
                                                          bool network_available);

// The offline page on the private origin for `failure`. Reason, failed address, detail and
// attempt travel as query parameters, percent-encoded; the page reads them as text and never as
// markup. `attempt` counts the failures in a row: the page waits longer after each.
[[nodiscard]] std::string offline_page_address(std::string_view private_origin,
                                               OfflineReason reason, const LoadFailure& failure,
                                               int attempt);

// The attempt number for the next offline page: one more than that of `current_address` when the
// window shows the offline page now (its own retry failed again), else 0.
[[nodiscard]] int next_offline_attempt(std::string_view current_address,
                                       std::string_view private_origin);

// Whether `address` is a page of the private origin (the start page or the offline page). A
// failed navigation away from one of these replaces it with the offline page instead of adding
// an entry to the history.
[[nodiscard]] bool is_private_page(std::string_view address, std::string_view private_origin);

// A script that sends the window on to `address` and drops the current page from the history.
[[nodiscard]] std::string replace_location_script(std::string_view address);

// A script that tells the offline page the desktop reports the network back; the page decides
// whether to retry (never after a refused certificate).
[[nodiscard]] std::string_view network_back_script();

}  // namespace velmora
