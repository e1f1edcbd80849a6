// The engine's web error statuses as causes of the offline page, and the server's own answers
// left alone.
#include "shell/win32/web_error_reading.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(WebErrorReading, EveryStatusOfTheEngineHasItsCause) {
  using Cause = LoadFailureCause;
  const struct {
    COREWEBVIEW2_WEB_ERROR_STATUS status;
    Cause cause;
  } kCases[] = {
      {COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, Cause::other},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT, Cause::certificate_refused},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, Cause::certificate_refused},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS, Cause::certificate_refused},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED, Cause::certificate_refused},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID, Cause::certificate_refused},
      {COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, Cause::network_unreachable},
      {COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, Cause::network_unreachable},
      {COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE, Cause::other},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, Cause::connection_lost},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, Cause::connection_lost},
      {COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, Cause::network_unreachable},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, Cause::connection_refused},
      {COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, Cause::name_not_resolved},
      {COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, Cause::cancelled},
      {COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED, Cause::other},
      {COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR, Cause::other},
      // A status of a later runtime than this build knows.
      {static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(99), Cause::other},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE("status " + std::to_string(static_cast<int>(each.status)));
    const std::optional<WebErrorReading> reading = read_web_error(each.status, 0);
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->cause, each.cause);
    // The detail under the page's sentence names the engine's code, for a report of the fault.
    EXPECT_THAT(reading->detail,
                ::testing::EndsWith(" (web error status " + std::to_string(static_cast<int>(each.status)) + ")."));
  }
}

TEST(WebErrorReading, AnAnswerOfTheServerIsNoFailureOfOursWhateverTheStatus) {
  for (const int http_status : {404, 500, 503}) {
    EXPECT_FALSE(read_web_error(COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, http_status).has_value()) << http_status;
    EXPECT_FALSE(read_web_error(COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, http_status).has_value());
  }
  // Credentials asked for are "non-catastrophic" (WebView2.idl, IsSuccess): the network answered.
  EXPECT_FALSE(read_web_error(COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, 0));
  EXPECT_FALSE(read_web_error(COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED, 0));
}

}  // namespace
}  // namespace velmora
