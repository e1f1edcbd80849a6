// Opening a call: the key, then the limits, then the JSON, each before the next is looked at.
#include "bridge/transport/call_envelope.hpp"

#include "bridge/dispatch/text_excerpt.hpp"
#include "bridge/key/invoke_key.hpp"
#include "bridge/transport/json_depth.hpp"
#include "bridge/transport/lone_surrogates.hpp"

#include <utility>

namespace velmora {
namespace {

// Turns a transport's envelope into a dropped call, a refused call or one ready for dispatch. The
// helpers throw this carrier from wherever a limit or the parser stops them, and open_call catches
// it and returns its content as an ordinary value. The call is filled in two stages around the
// caller's check: identity before it, payload and options after it.
struct Refusal {
  RefusedCall call;
};

[[noreturn]] void over_limit(std::string text) { throw Refusal{{RefusedCall::Kind::over_limit, std::move(text)}}; }

// The decoder's message may quote a whole token of the page's text: it keeps only its start.
constexpr std::size_t kMaxDecodingMessageBytes = 200;

// Failure texts quote the name as sent (within its limit); it reaches the page as JSON, which
// replaces bad UTF-8.
nlohmann::json parse_json(std::string_view cmd, std::string_view text, std::string_view what) {
  // The size test comes first, so the scan for depth and value count runs over bounded text, and
  // that scan in turn precedes building any JSON value.
  if (text.size() > kMaxCallPayloadBytes) over_limit(call_part_over_limit_text(cmd, what, text.size()));
  switch (json_bounds(text, kMaxCallJsonDepth, kMaxCallJsonValues)) {
    case JsonBounds::too_deep:
      over_limit("Command " + std::string(cmd) + " refused: its " + std::string(what) +
                 " nest deeper than the limit of " + std::to_string(kMaxCallJsonDepth) + " levels");
    // No break is needed after either refusal, since over_limit never returns.
    case JsonBounds::too_many_values:
      over_limit(call_part_values_over_limit_text(cmd, what));
    case JsonBounds::within:
      break;
  }
  try {
    // Only a text that needed mending is parsed from a copy; otherwise the envelope's own view is
    // parsed.
    if (const std::optional<std::string> mended = lone_surrogates_replaced(text)) return nlohmann::json::parse(*mended);
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& failure) {
    throw Refusal{{RefusedCall::Kind::undecodable,
                   std::string(what) + ": " + text_excerpt(failure.what(), kMaxDecodingMessageBytes)}};
  }
}

Payload payload_of(const CallEnvelope& envelope) {
  if (envelope.encoding == PayloadEncoding::json) {
    return parse_json(envelope.cmd, envelope.payload, "arguments");
  }
  // Raw bytes have their own, larger limit. Exactly 4096 x 4096 x 4 = 67108864 bytes still passes,
  // as only a greater size is refused.
  if (envelope.payload.size() > kMaxCallBytesPayload) {
    over_limit(call_part_over_limit_text(envelope.cmd, "arguments", envelope.payload.size(), kMaxCallBytesPayload));
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(envelope.payload.data());
  return RawBytes(bytes, bytes + envelope.payload.size());
}

}  // namespace

OpenedCall open_call(const CallEnvelope& envelope, std::string_view run_key, CallerPages pages,
                     const CallerLabels& caller, const CallCheck& check) {
  if (!invoke_keys_equal(run_key, envelope.invoke_key)) {
    return DroppedCall{};
  }
  try {
    // Must precede every refusal that quotes the name; this one reports only its length.
    if (envelope.cmd.size() > kMaxCommandNameBytes) over_limit(command_name_over_limit_text(envelope.cmd.size()));
    CommandCall call;
    call.cmd = std::string(envelope.cmd);
    call.page_address = std::move(pages.page_address);
    call.top_page_address = std::move(pages.top_page_address);
    call.enclosing_page_addresses = std::move(pages.enclosing_page_addresses);
    call.window_label = caller.window;
    call.webview_label = caller.webview;
    if (check) {
      // At this point the call holds just its name, page addresses and labels. Payload, options,
      // reply identifiers and key are still unset, so a check cannot rely on them.
      if (std::optional<std::string> refusal = check(call)) {
        return RefusedCall{RefusedCall::Kind::not_allowed, std::move(*refusal)};
      }
    }
    call.payload = payload_of(envelope);
    if (envelope.options) {
      // Options are measured separately from the arguments, so each part may use the full text,
      // depth and value limits.
      call.options = parse_json(envelope.cmd, *envelope.options, "options");
    }
    call.callback = envelope.callback;
    call.error = envelope.error;
    call.invoke_key = std::string(envelope.invoke_key);
    return call;
  } catch (const Refusal& refusal) {
    // Only Refusal is turned into a result; any other exception, such as one thrown by the check
    // or a failed allocation, reaches the caller.
    return refusal.call;
  }
}

std::string decoding_error_text(const RefusedCall& refusal) {
  return "JSON error: " + refusal.message;
}

}  // namespace velmora
