// A page call carried as one web message, and its settlement carried back as one: the encoding
// of the message-based call channel.
#pragma once

#include "bridge/dispatch/responder.hpp"
#include "shell/common/call_request.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Larger messages, or JSON nested deeper, are refused before any part of them is used.
inline constexpr std::size_t kMaxWebMessageBytes = 16u << 20;
inline constexpr std::size_t kMaxWebMessageDepth = 128;

// `message` is the text the bridge script posted: a JSON object with the invoke key, the command
// name, the two reply identifiers, the arguments as "payload" (JSON) or "bytes" (an array of byte
// values), and "options" when given. `page_address` is the sending document's address as the
// engine reports it; it becomes the call's page address whatever the message says.
[[nodiscard]] DecodedCall decode_web_message(std::string_view message, std::string page_address,
                                             const CallerLabels& caller);

// The settlement for the bridge script: {"id": the identifier to run, "other": the one to drop,
// "value": JSON} or, for a success of raw bytes, "bytes" in place of "value".
[[nodiscard]] std::string web_message_reply(const Reply& reply, std::uint32_t callback, std::uint32_t error);

}  // namespace velmora
