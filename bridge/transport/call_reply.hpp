// A settled call as every transport carries it back to the bridge script.
#pragma once

#include "bridge/dispatch/responder.hpp"

#include <cstdint>
#include <string>

namespace velmora {

// The values travel on the wire as these numbers; bridge/page/bridge.js reads the same ones.
enum class ReplyKind : std::uint8_t {
  resolved_json = 0,  // body: JSON text of the success value
  rejected_json = 1,  // body: JSON text of the failure value
  resolved_bytes = 2, // body: the raw bytes of a success, handed to the page as an ArrayBuffer
};

struct EncodedReply {
  ReplyKind kind = ReplyKind::resolved_json;
  std::string body;
};

// Never throws for odd text: failure texts may quote a command name that was not valid UTF-8,
// which is replaced in the JSON.
[[nodiscard]] EncodedReply encode_reply(const Reply& reply);

}  // namespace velmora
