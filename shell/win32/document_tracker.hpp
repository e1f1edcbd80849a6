// Which document the web view shows, followed through the engine's events, so that replies and
// events reach the document they belong to (bridge/transport/document_deliveries.hpp).
#pragma once

#include "bridge/transport/document_deliveries.hpp"

#include "WebView2.h"

#include <memory>

namespace velmora {

class DocumentTracker {
 public:
  // Follows `view` from now on, forgetting any web view before it. The engine's code when it
  // refuses one of the handlers.
  HRESULT subscribe(ICoreWebView2* view);

  [[nodiscard]] DocumentDeliveries& deliveries() const { return *state_; }
  // For the module hosts, which deliver events to the same documents.
  [[nodiscard]] std::shared_ptr<DocumentDeliveries> shared() const { return state_; }

 private:
  std::shared_ptr<DocumentDeliveries> state_ = std::make_shared<DocumentDeliveries>();
};

}  // namespace velmora
