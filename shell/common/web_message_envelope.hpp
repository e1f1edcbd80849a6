// A page call carried as one web message, and its settlement carried back as one: the framing
// of the message-based call channel around the shared call envelope.
#pragma once

#include "bridge/dispatch/responder.hpp"
#include "shell/common/base64.hpp"
#include "shell/common/call_envelope.hpp"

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

// `message` is the text the transport posted: a JSON object with "invokeKey", "cmd", "callback",
// "error", "options" (JSON text or null), and the arguments as "payload" (JSON text) or "bytes"
// (raw bytes in base64). The framing is read first; the call inside is then opened as every
// transport opens it (key first, then limits). `page_address` is the sender's address as the
// engine reports it. A message that is no call at all is refused as undecodable.
struct WebMessageCall {
  OpenedCall opened;
  // The page's reply identifiers, for a refusal's answer; 0 when the framing did not carry them.
  std::uint32_t callback = 0;
};
[[nodiscard]] WebMessageCall open_web_message(std::string_view message, std::string_view run_key,
                                              std::string page_address, const CallerLabels& caller);

// The settlement for the transport: {"velmoraReply": callback, "kind": 0, 1 or 2, "body": JSON
// text, or the bytes in base64 for kind 2}.
[[nodiscard]] std::string web_message_reply(const Reply& reply, std::uint32_t callback);

}  // namespace velmora
