// Encoding a reply: JSON text for values, the bytes themselves for a bytes success.
#include "bridge/transport/call_reply.hpp"

#include <variant>

namespace velmora {

EncodedReply encode_reply(const Reply& reply) {
  if (const auto* bytes = std::get_if<RawBytes>(&reply.value)) {
    return {ReplyKind::resolved_bytes, std::string(bytes->begin(), bytes->end())};
  }
  const ReplyKind kind = reply.outcome == Reply::Outcome::success ? ReplyKind::resolved_json
                                                                   : ReplyKind::rejected_json;
  return {kind, std::get<nlohmann::json>(reply.value)
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

}  // namespace velmora
