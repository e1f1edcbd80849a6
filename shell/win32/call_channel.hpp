// The call channel on Windows: page calls arrive as web messages, replies go back as web messages
// to the document that called while it is there, and the calling page's address is the one the
// engine reports.
#pragma once

#include "bridge/dispatch/command_bridge.hpp"
#include "bridge/transport/call_envelope.hpp"
#include "shell/win32/document_tracker.hpp"

#include "WebView2.h"

#include <memory>

namespace velmora {

class CallChannel {
 public:
  CallChannel(const CommandBridge& bridge, CallerLabels caller);

  // Follows the documents of `view`, the one whose messages arrive here; before the first
  // navigation. The engine's code when it refuses a handler.
  HRESULT watch(ICoreWebView2* view);

  // One message from the top-level document of `view`: the engine delivers no message of a
  // frame here, so a frame of another site inside the station's page cannot call as the page.
  void receive(ICoreWebView2* view, ICoreWebView2WebMessageReceivedEventArgs* args) const;

  // The documents of the view, for the hosts that deliver events to them.
  [[nodiscard]] std::shared_ptr<DocumentDeliveries> documents() const { return documents_.shared(); }

 private:
  const CommandBridge& bridge_;
  CallerLabels caller_;
  DocumentTracker documents_;
};

}  // namespace velmora
