// Why a navigation of the web view failed, read from the engine's web error status.
#pragma once

#include "shell/policy/offline_page.hpp"

#include "WebView2.h"

#include <optional>
#include <string>

namespace velmora {

struct WebErrorReading {
  LoadFailureCause cause = LoadFailureCause::other;
  std::string detail;  // the technical detail the offline page shows below its sentence
};

// What the engine's `status` means for the offline page; nothing when the server answered
// (`http_status` is its status code, 0 when none came or the runtime does not tell): its own
// error page is shown as it is.
[[nodiscard]] std::optional<WebErrorReading> read_web_error(COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status);

}  // namespace velmora
