// The call endpoint in the engine: page calls arrive as POSTs to a scheme of ours and go to the bridge.
#pragma once

#include "bridge/dispatch/command_bridge.hpp"
#include "shell/common/call_request.hpp"

#include <webkit2/webkit2.h>

#include <map>
#include <string_view>

namespace velmora {

inline constexpr std::string_view kCallScheme = "velmora-ipc";
inline constexpr std::string_view kCallEndpoint = "velmora-ipc://localhost";

class CallEndpoint {
 public:
  explicit CallEndpoint(const CommandBridge& bridge) : bridge_(bridge) {}
  CallEndpoint(const CallEndpoint&) = delete;
  CallEndpoint& operator=(const CallEndpoint&) = delete;

  // Calls are taken only from web views the shell made, named by their labels; the view is
  // forgotten when it is destroyed.
  void add_caller(WebKitWebView* view, CallerLabels labels);

  // The scheme's handler: `endpoint` is this object, which must outlive the context.
  static void on_request(WebKitURISchemeRequest* request, gpointer endpoint);

 private:
  void handle(WebKitURISchemeRequest* request);

  const CommandBridge& bridge_;
  std::map<WebKitWebView*, CallerLabels> callers_;
};

}  // namespace velmora
