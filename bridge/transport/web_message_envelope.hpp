// A page call carried as one web message, and its settlement carried back as one: the framing
// of the message-based call channel around the shared call envelope.
#pragma once

#include "bridge/dispatch/responder.hpp"
#include "bridge/transport/base64.hpp"
#include "bridge/transport/call_envelope.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// The whole message may hold the largest raw-bytes payload in base64, or the largest JSON text
// escaped (up to four characters a byte), besides its other members; anything larger is no
// message of the bridge.
inline constexpr std::size_t kMaxWebMessageBytes =
    std::max(base64_length(kMaxCallBytesPayload), 4 * kMaxCallPayloadBytes) + 64 * 1024;

// `message` is the text the transport posted: a JSON object that begins with "invokeKey" and then
// "callback" and "error" (in that order, so both are found without parsing), followed by "cmd",
// "options" (JSON text or null), and the arguments as "payload" (JSON text) or "bytes" (raw
// bytes in base64). The key is compared first, in constant time at its fixed place: a message
// without the run's key there is dropped unread. The size comes next (an oversized call is
// refused with the limit's text), then the framing; the call inside is then opened as every
// transport opens it. `page_address` is the sender's address as the engine reports it. A message
// with the key that is no call is refused as undecodable.
struct WebMessageCall {
  OpenedCall opened;
  // The page's reply identifiers, for a refusal's answer; 0 when the framing did not carry them.
  std::uint32_t callback = 0;
};
[[nodiscard]] WebMessageCall open_web_message(std::string_view message, std::string_view run_key,
                                              std::string page_address, const CallerLabels& caller,
                                              const CallCheck& check = {});

// For a message of `length` characters above kMaxWebMessageBytes, of which the caller read only
// `head` (the start): dropped without the run's key, else refused with the limit's text to the
// callback the head names.
[[nodiscard]] WebMessageCall refuse_oversized_web_message(std::string_view head, std::size_t length,
                                                          std::string_view run_key);

// What a call message opens with, before the run's key (see opens_with_key).
inline constexpr std::string_view kWebMessageKeyOpening = R"({"invokeKey":")";

// How many characters of an oversized message refuse_oversized_web_message needs at most.
inline constexpr std::size_t kWebMessageHeadLength = 256;

// The settlement for the transport: {"velmoraReply": callback, "kind": 0, 1 or 2, "body": JSON
// text, or the bytes in base64 for kind 2}.
[[nodiscard]] std::string web_message_reply(const Reply& reply, std::uint32_t callback);

}  // namespace velmora
