// Why a navigation of the web view failed, read from the engine's web error status.
#include "shell/win32/web_error_reading.hpp"

#include <string_view>

namespace velmora {
namespace {

// Turns the status of a failed navigation into a cause and a sentence of detail by way of a table
// searched in order. read_web_error first sets aside the cases where a server or proxy has
// answered, and only then looks the status up. A status absent from the table still gives a
// reading, so an empty result means that an answer came, not that the status is unknown.
struct KnownStatus {
  COREWEBVIEW2_WEB_ERROR_STATUS status;
  // A cancelled navigation comes back as a reading too, not as nothing, so a caller has to look at
  // the cause before it shows the detail.
  LoadFailureCause cause;
  // Has no full stop, since the status number and the stop are appended to it.
  std::string_view text;
};

// https://learn.microsoft.com/en-us/microsoft-edge/webview2/reference/win32/webview2-idl#corewebview2_web_error_status
constexpr KnownStatus kKnownStatuses[] = {
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT, LoadFailureCause::certificate_refused,
     "The certificate was issued for another site"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, LoadFailureCause::certificate_refused,
     "The certificate has expired"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS, LoadFailureCause::certificate_refused,
     "The client certificate contains errors"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED, LoadFailureCause::certificate_refused,
     "The certificate has been revoked"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID, LoadFailureCause::certificate_refused,
     "The certificate is not valid"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, LoadFailureCause::network_unreachable,
     "The server is unreachable"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, LoadFailureCause::network_unreachable, "The connection timed out"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE, LoadFailureCause::other,
     "The server returned an invalid response"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, LoadFailureCause::connection_lost,
     "The connection was aborted"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, LoadFailureCause::connection_lost, "The connection was reset"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, LoadFailureCause::network_unreachable,
     "The Internet connection has been lost"},
    // The engine's name for a refused connection.
    {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, LoadFailureCause::connection_refused,
     "Cannot connect to the server"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, LoadFailureCause::name_not_resolved,
     "The host name could not be resolved"},
    // Replaced by another navigation, stopped, or turned into a download: no failure to show.
    {COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, LoadFailureCause::cancelled, "The navigation was cancelled"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED, LoadFailureCause::other, "The redirect failed"},
    {COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR, LoadFailureCause::other, "An unexpected error occurred"},
};

}  // namespace

std::optional<WebErrorReading> read_web_error(COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status) {
  // The code outranks the status: with 404 or 503 the result is empty whatever the status says,
  // while 0 leaves the decision to the status.
  if (http_status > 0) return std::nullopt;
  // The server or proxy asked for credentials: "non-catastrophic" in the engine's words
  // (COREWEBVIEW2_WEB_ERROR_STATUS); the network is there, and its answer stays on screen.
  if (status == COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED ||
      status == COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED) {
    return std::nullopt;
  }
  // Opens with a space and closes the sentence, so it fits behind any of the texts: a timeout,
  // status 7, reads "The connection timed out (web error status 7)."
  const std::string code = " (web error status " + std::to_string(static_cast<int>(status)) + ").";
  for (const KnownStatus& known : kKnownStatuses) {
    if (known.status == status) return WebErrorReading{known.cause, std::string(known.text) + code};
  }
  // Reached by the engine's unknown status, 0, and by any status added to the engine after this
  // table; the number is then the only clue in the detail.
  return WebErrorReading{LoadFailureCause::other, "The navigation failed" + code};
}

}  // namespace velmora
