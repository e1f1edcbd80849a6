// The view's end of the call channel: calls arrive as user messages from the web process
// extension (shell/gtk/web_extension), go to the bridge, and their replies go back the same way.
#pragma once

#include "bridge/dispatch/command_bridge.hpp"
#include "bridge/transport/call_envelope.hpp"

#include <webkit2/webkit2.h>

#include <map>

namespace velmora {

class CallChannel {
 public:
  explicit CallChannel(const CommandBridge& bridge) : bridge_(bridge) {}
  CallChannel(const CallChannel&) = delete;
  CallChannel& operator=(const CallChannel&) = delete;

  // Calls are taken only from web views the shell made, named by their labels; the view is
  // forgotten when it is destroyed. The channel must outlive the view.
  void add_caller(WebKitWebView* view, CallerLabels labels);

 private:
  // Returns whether the message was a call; an exception never leaves it.
  bool receive(WebKitWebView* view, WebKitUserMessage* message) noexcept;
  void handle(WebKitWebView* view, WebKitUserMessage* message, const CallerLabels& caller);

  const CommandBridge& bridge_;
  std::map<WebKitWebView*, CallerLabels> callers_;
};

}  // namespace velmora
