// Opening a call: the key, then the limits, then the JSON, each before the next is looked at.
#include "shell/common/call_envelope.hpp"

#include "bridge/key/invoke_key.hpp"
#include "shell/common/json_depth.hpp"

#include <utility>

namespace velmora {
namespace {

// Turns a transport's views into an owning CommandCall, or into a value that says why there is
// none. open_call compares the key, then has payload_of and parse_json measure and decode the
// arguments and options. Those helpers signal a refusal by throwing Refusal, which open_call
// catches and returns as a RefusedCall, so callers get a value and not this exception.
struct Refusal {
  RefusedCall call;
};

// Failure texts quote the name as sent; it reaches the page as JSON, which replaces bad UTF-8.
[[noreturn]] void over_limit(std::string_view cmd, std::string what) {
  throw Refusal{{RefusedCall::Kind::over_limit,
                 "Command " + std::string(cmd) + " refused: its " + std::move(what)}};
}

nlohmann::json parse_json(std::string_view cmd, std::string_view text, std::string_view what) {
  // The byte count bounds the work of the depth scan below, and that scan runs before the parser
  // so that deeply nested text is turned away unparsed. Text of exactly the limit passes; one byte
  // more is refused.
  if (text.size() > kMaxCallPayloadBytes) {
    over_limit(cmd, std::string(what) + " hold " + std::to_string(text.size()) +
                        " bytes, more than the limit of " + std::to_string(kMaxCallPayloadBytes));
  }
  if (!json_depth_within(text, kMaxCallJsonDepth)) {
    over_limit(cmd, std::string(what) + " nest deeper than the limit of " +
                        std::to_string(kMaxCallJsonDepth) + " levels");
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& failure) {
    throw Refusal{{RefusedCall::Kind::undecodable, std::string(what) + ": " + failure.what()}};
  }
}

Payload payload_of(const CallEnvelope& envelope) {
  if (envelope.encoding == PayloadEncoding::json) {
    return parse_json(envelope.cmd, envelope.payload, "arguments");
  }
  // Raw bytes have a limit of their own and are neither scanned for depth nor parsed.
  if (envelope.payload.size() > kMaxCallBytesPayload) {
    over_limit(envelope.cmd, "arguments hold " + std::to_string(envelope.payload.size()) +
                                 " bytes, more than the limit of " +
                                 std::to_string(kMaxCallBytesPayload));
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(envelope.payload.data());
  // Copies the bytes, so the payload no longer depends on the transport's buffer.
  return RawBytes(bytes, bytes + envelope.payload.size());
}

}  // namespace

OpenedCall open_call(const CallEnvelope& envelope, std::string_view run_key,
                     std::string page_address, const CallerLabels& caller) {
  if (!invoke_keys_equal(run_key, envelope.invoke_key)) {
    return DroppedCall{};
  }
  try {
    CommandCall call;
    call.cmd = std::string(envelope.cmd);
    call.payload = payload_of(envelope);
    // Options are measured separately from the arguments, so each may reach the full JSON limit;
    // when absent, call.options keeps its default.
    if (envelope.options) {
      call.options = parse_json(envelope.cmd, *envelope.options, "options");
    }
    call.callback = envelope.callback;
    call.error = envelope.error;
    call.invoke_key = std::string(envelope.invoke_key);
    call.page_address = std::move(page_address);
    call.window_label = caller.window;
    call.webview_label = caller.webview;
    return call;
  } catch (const Refusal& refusal) {
    return refusal.call;
  }
}

std::string decoding_error_text(const RefusedCall& refusal) {
  return "JSON error: " + refusal.message;
}

}  // namespace velmora
