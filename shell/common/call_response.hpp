// The call endpoint's answers: a settled call, a dropped call, a request that carried no call.
#pragma once

#include "bridge/dispatch/responder.hpp"
#include "frontend/asset_serving.hpp"
#include "shell/common/call_request.hpp"

#include <optional>
#include <string>

namespace velmora {

// The call endpoint answers in the same shape as the private origin.
using EndpointResponse = AssetResponse;

// 200 with the success value or 400 with the failure value: JSON, or raw bytes for a success
// that is bytes. Only the calling page's origin may read it.
[[nodiscard]] EndpointResponse reply_response(const Reply& reply,
                                              const std::optional<std::string>& origin);

// 204: the host dropped the call (a wrong invoke key) and the page's promise never settles.
[[nodiscard]] EndpointResponse dropped_call_response(const std::optional<std::string>& origin);

// What the page's console shows for an undecodable request: "JSON error: " + the decoder's message.
[[nodiscard]] std::string decoding_error_text(const CallRefusal& refusal);

// 404 for a request that is not a call at all, 400 with the decoding error for an undecodable one.
[[nodiscard]] EndpointResponse refusal_response(const CallRefusal& refusal,
                                                const std::optional<std::string>& origin);

}  // namespace velmora
