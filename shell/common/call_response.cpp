// The call endpoint's answers, encoded for the bridge script that sent the call.
#include "shell/common/call_response.hpp"

#include <utility>

namespace velmora {
namespace {

// Failure texts may quote a command name that was not valid UTF-8; replace, never throw.
std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

EndpointResponse response(int status, std::string_view content_type, std::string body,
                          const std::optional<std::string>& origin) {
  EndpointResponse answer;
  answer.status = status;
  // Without an Origin the header is left out, so a browser engine gives no other origin's script
  // access to the answer.
  if (origin) {
    answer.headers.emplace_back("Access-Control-Allow-Origin", *origin);
  }
  // An empty type means no Content-Type header, as for the bodiless 204.
  if (!content_type.empty()) {
    answer.headers.emplace_back("Content-Type", std::string(content_type));
  }
  answer.body = std::move(body);
  return answer;
}

}  // namespace

EndpointResponse reply_response(const Reply& reply, const std::optional<std::string>& origin) {
  // The status comes from the outcome alone and the content type from the kind of value, so the
  // script needs both to read a reply.
  const int status = reply.outcome == Reply::Outcome::success ? 200 : 400;
  if (const auto* bytes = std::get_if<RawBytes>(&reply.value)) {
    return response(status, kBytesType, std::string(bytes->begin(), bytes->end()), origin);
  }
  // std::get throws if the value holds neither bytes nor JSON, so a further alternative in Reply's
  // value needs its own branch here.
  return response(status, kJsonType, json_text(std::get<nlohmann::json>(reply.value)), origin);
}

EndpointResponse dropped_call_response(const std::optional<std::string>& origin) {
  return response(204, {}, {}, origin);
}

std::string decoding_error_text(const CallRefusal& refusal) {
  return "JSON error: " + refusal.message;
}

EndpointResponse refusal_response(const CallRefusal& refusal,
                                  const std::optional<std::string>& origin) {
  if (refusal.kind == CallRefusal::Kind::not_a_call) {
    return response(404, "text/plain; charset=utf-8", refusal.message, origin);
  }
  // The text becomes a JSON string, quotes included, under the same status and type as a failed
  // command with a JSON value, so the script can read both the same way.
  return response(400, kJsonType, json_text(decoding_error_text(refusal)), origin);
}

}  // namespace velmora
