// Prints, as one JSON record, the program's own values and texts that the station developers'
// reference states, for the check that the reference states them as the code has them.
#include "config/app_config.hpp"
#include "bridge/dispatch/app_command.hpp"
#include "bridge/dispatch/responder.hpp"
#include "bridge/transport/call_envelope.hpp"
#include "bridge/transport/call_limits.hpp"
#include "shell/policy/handover_gate.hpp"
#include "shell/policy/handover_budget.hpp"
#include "modules/app/app_module.hpp"
#include "modules/event/event_module.hpp"
#include "modules/image/image_bounds.hpp"
#include "modules/image/image_module.hpp"
#include "modules/page_documents.hpp"
#include "modules/path/path_module.hpp"
#include "modules/path/standard_folders.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace {

// The text resolve_directory rejects an unknown name with, as a page would get it.
std::string unknown_directory_text() {
  velmora::PathModule module("qz.velmora.radio", velmora::host_path_platform());
  velmora::CommandCall call;
  call.cmd = "resolve_directory";
  // The name asked for is a literal placeholder, so a text that quotes the name shows {directory}
  // where a page's own name would stand.
  call.payload = nlohmann::json{{"directory", "{directory}"}};
  std::string text;
  // The lambda holds a reference to the local text, so the reply has to arrive before this
  // function returns. A reply that is not JSON leaves the text empty.
  velmora::Responder responder([&text](const velmora::Reply& reply) {
    if (const auto* value = std::get_if<nlohmann::json>(&reply.value)) text = value->get<std::string>();
  });
  module.handle(call, responder);
  return text;
}

// What greet answers a name holding a lone surrogate, its call opened as every transport opens one:
// the text JSON.stringify("a\uD800b") makes.
std::string lone_surrogate_greeting() {
  // The same constant serves as the envelope's key and as the key open_call expects, so the call
  // is not turned away for its key.
  constexpr std::string_view kKey = "reference-facts-key!";
  velmora::CallEnvelope envelope;
  envelope.invoke_key = kKey;
  envelope.cmd = "greet";
  envelope.payload = R"({"name":"a\ud800b"})";
  velmora::OpenedCall opened = velmora::open_call(envelope, kKey, {"https://velmora.radio/", {}, {}}, {"main", "main"});
  std::string text;
  velmora::Responder responder([&text](const velmora::Reply& reply) {
    if (const auto* value = std::get_if<nlohmann::json>(&reply.value)) text = value->get<std::string>();
  });
  // open_call may give something other than a call; then nothing is handled and the fact comes out
  // as an empty string.
  if (auto* call = std::get_if<velmora::CommandCall>(&opened)) velmora::handle_app_command(*call, responder);
  return text;
}

}  // namespace

int main() {
  const velmora::AppConfig& config = velmora::app_config();
  // Pairs that each start with a string make nlohmann build an object, not an array. A missing
  // name or version becomes an empty string, but front() needs the configuration to hold at least
  // one window.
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
      {"loneSurrogateGreeting", lone_surrogate_greeting()},
      {"notAWebAddressRefusal", velmora::handover_refusal_reason(velmora::HandoverOutcome::not_a_web_address)},
      {"otherOriginFrameRefusal", velmora::handover_refusal_reason(velmora::HandoverOutcome::from_a_frame)},
  };
  // dump() without an indent keeps the record on one line, with line breaks inside texts escaped.
  // It throws on a string that is not valid UTF-8, so the texts gathered above have to be valid.
  std::printf("%s\n", facts.dump().c_str());
  return 0;
}
