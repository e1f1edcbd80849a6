// Prints, as one JSON record, the program's own values and texts that the station developers'
// reference states, for the check that the reference states them as the code has them.
#include "app/config/app_config.hpp"
#include "bridge/dispatch/responder.hpp"
#include "shell/common/call_limits.hpp"
#include "shell/common/handover_budget.hpp"
#include "shell/modules/app/app_module.hpp"
#include "shell/modules/event/event_module.hpp"
#include "shell/modules/image/image_bounds.hpp"
#include "shell/modules/image/image_module.hpp"
#include "shell/modules/page_documents.hpp"
#include "shell/modules/path/path_module.hpp"
#include "shell/modules/path/standard_folders.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace {

// The text resolve_directory rejects an unknown name with, as a page would get it.
std::string unknown_directory_text() {
  velmora::PathModule module("qz.velmora.radio", velmora::host_path_platform());
  velmora::CommandCall call;
  call.cmd = "resolve_directory";
  call.payload = nlohmann::json{{"directory", "{directory}"}};
  std::string text;
  velmora::Responder responder([&text](const velmora::Reply& reply) {
    if (const auto* value = std::get_if<nlohmann::json>(&reply.value)) text = value->get<std::string>();
  });
  module.handle(call, responder);
  return text;
}

}  // namespace

int main() {
  const velmora::AppConfig& config = velmora::app_config();
  const nlohmann::json facts = {
      {"name", config.displayName.value_or("")},
      {"version", config.version.value_or("")},
      {"windowTitle", config.app.windows.front().title},
      {"shellVersion", velmora::kWindowShellVersion},
      {"commandNameBytes", velmora::kMaxCommandNameBytes},
      {"jsonBytes", velmora::kMaxCallPayloadBytes},
      {"rawBytes", velmora::kMaxCallBytesPayload},
      {"nestingLevels", velmora::kMaxCallJsonDepth},
      {"jsonValues", velmora::kMaxCallJsonValues},
      {"failureTextBytes", velmora::kMaxFailureTextBytes},
      {"listenersPerDocument", velmora::kMaxListenersPerDocument},
      {"imagePixels", velmora::kMaxRgbaImage},
      {"imageSide", velmora::kMaxImageSide},
      {"encodedImageBytes", velmora::kMaxEncodedImageBytes},
      {"heldBytes", velmora::kHeldImagesBudget},
      {"decodesAtOnce", velmora::kMaxPendingDecodes},
      {"handovers", velmora::kMaxHandovers},
      {"handoverSeconds", velmora::kHandoverPeriod.count()},
      {"callerGoneText", velmora::kCallerGoneText},
      {"unknownDirectoryText", unknown_directory_text()},
  };
  std::printf("%s\n", facts.dump().c_str());
  return 0;
}
