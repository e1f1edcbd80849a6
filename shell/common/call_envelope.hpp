// One page call as a transport hands it over, and the one way to open it: key first, then limits.
#pragma once

#include "bridge/dispatch/command_call.hpp"
#include "shell/common/call_limits.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velmora {

// How the bridge script sent the arguments: JSON text, or an ArrayBuffer, typed array or Array as
// raw bytes.
enum class PayloadEncoding { json, bytes };

// Views into the transport's own buffers; nothing here has been checked. The reply identifiers
// are numbers the transport already carries typed.
struct CallEnvelope {
  std::string_view invoke_key;
  std::string_view cmd;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::optional<std::string_view> options;  // JSON text, when invoke had options
  PayloadEncoding encoding = PayloadEncoding::json;
  std::string_view payload;
};

// The window and web view that the call came from, as the shell knows them.
struct CallerLabels {
  std::string window;
  std::string webview;
};

// A call dropped for its key: not ours to answer, nothing in it was read.
struct DroppedCall {};

// A call with the right key that cannot be handed to the dispatcher. `undecodable` is JSON that
// does not parse (the bridge script never sends it): the page's console gets
// decoding_error_text. `over_limit` is a payload above the limits. Either way the call is
// rejected with `message`.
struct RefusedCall {
  enum class Kind { undecodable, over_limit };
  Kind kind;
  std::string message;
};

using OpenedCall = std::variant<DroppedCall, RefusedCall, CommandCall>;

// Compares the key in constant time before anything else of the envelope is looked at; only a
// call with the run's key is then measured against the limits and decoded. `page_address` is
// what the engine reported about the calling frame (see caller_address.hpp), never the page's
// own word.
[[nodiscard]] OpenedCall open_call(const CallEnvelope& envelope, std::string_view run_key,
                                   std::string page_address, const CallerLabels& caller);

// The console entry for an undecodable call: "JSON error: " + the decoder's message.
[[nodiscard]] std::string decoding_error_text(const RefusedCall& refusal);

}  // namespace velmora
