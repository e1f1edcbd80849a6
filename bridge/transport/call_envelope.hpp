// One page call as a transport hands it over, and the one way to open it: key first, then limits.
#pragma once

#include "bridge/dispatch/command_call.hpp"
#include "bridge/transport/call_limits.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

// Where a call came from, as the engine reports it (see caller_address.hpp), never the page's
// own word: the calling document's address, and, for a transport that carries frames' calls,
// the top-level document's address and those of the documents in between, nearest first.
struct CallerPages {
  std::string page_address;
  std::optional<std::string> top_page_address;
  std::vector<std::string> enclosing_page_addresses;
};

// Decides from a call's name, labels and pages alone, before its arguments are read, whether it
// is refused: the refusal text, or nothing to go on. What it decided may stay in the call (the
// bridge's judge marks it judged), so that dispatch does not decide it again.
using CallCheck = std::function<std::optional<std::string>(CommandCall& unread)>;

// A call dropped for its key: not ours to answer, nothing in it was read.
struct DroppedCall {};

// A call with the right key that cannot be handed to the dispatcher. `undecodable` is JSON that
// does not parse (the bridge script never sends it): the page's console gets
// decoding_error_text. `over_limit` is a payload above the limits. `not_allowed` is a call the
// check refused before reading its arguments. Either way the call is rejected with `message`.
struct RefusedCall {
  enum class Kind { undecodable, over_limit, not_allowed };
  Kind kind;
  std::string message;
};

using OpenedCall = std::variant<DroppedCall, RefusedCall, CommandCall>;

// Compares the key in constant time before anything else of the envelope is looked at; only a
// call with the run's key has its name measured and then `check`ed, and only a call the check
// lets go on has its arguments and options measured against the limits and decoded: a page that
// may not call a command cannot have the host parse what it sent with it.
[[nodiscard]] OpenedCall open_call(const CallEnvelope& envelope, std::string_view run_key, CallerPages pages,
                                   const CallerLabels& caller, const CallCheck& check = {});

// The console entry for an undecodable call: "JSON error: " + the decoder's message.
[[nodiscard]] std::string decoding_error_text(const RefusedCall& refusal);

}  // namespace velmora
