// A page call as it travels to the host: one POST to the call endpoint, decoded into a CommandCall.
#pragma once

#include "bridge/dispatch/command_call.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velmora {

// The request headers the bridge script sets besides Content-Type (see bridge/page/bridge.js).
inline constexpr std::string_view kInvokeKeyHeader = "Velmora-Invoke-Key";
inline constexpr std::string_view kCallbackHeader = "Velmora-Callback";
inline constexpr std::string_view kErrorHeader = "Velmora-Error";
inline constexpr std::string_view kOptionsHeader = "Velmora-Options";

inline constexpr std::string_view kJsonType = "application/json";
inline constexpr std::string_view kBytesType = "application/octet-stream";

// What the engine reports about one request to the call endpoint. Origin and Referer are set by
// the engine itself; page scripts cannot forge them for another site.
struct CallRequest {
  std::string method;
  std::string url;
  std::optional<std::string> origin;
  std::optional<std::string> referer;
  std::optional<std::string> content_type;
  std::optional<std::string> invoke_key;
  std::optional<std::string> callback;
  std::optional<std::string> error;
  std::optional<std::string> options;
  std::string body;
};

// The window and web view that the request came from, as the shell knows them.
struct CallerLabels {
  std::string window;
  std::string webview;
};

// A request that carries no call. `undecodable` is a call-shaped request whose parts do not
// decode (the bridge script never sends one); its message is what the console entry reports.
struct CallRefusal {
  enum class Kind { not_a_call, undecodable };
  Kind kind;
  std::string message;
};

using DecodedCall = std::variant<CommandCall, CallRefusal>;

// `endpoint` is the call endpoint's scheme and host ("velmora-ipc://localhost"); the command name
// is the percent-encoded path below it.
[[nodiscard]] DecodedCall decode_call_request(const CallRequest& request, std::string_view endpoint,
                                              const CallerLabels& caller);

// The calling page's address: the Referer when it lies within the Origin (the bridge asks the
// engine for the full address), else the Origin alone; nothing without an Origin.
[[nodiscard]] std::optional<std::string> calling_page_address(
    const std::optional<std::string>& origin, const std::optional<std::string>& referer);

}  // namespace velmora
