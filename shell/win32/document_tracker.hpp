// Which document the web view shows: a number that every new document advances, and the
// addresses the current document has had (a fragment or history.pushState changes Source but
// keeps the document), so a reply finds the document that called or is dropped.
#pragma once

#include "WebView2.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace velmora {

class DocumentTracker {
 public:
  // The engine's code when it refuses one of the handlers.
  HRESULT subscribe(ICoreWebView2* view);

  // The number of the current document when `address` (a sender's, as the engine reports it) is
  // one of its addresses; nothing when the sender's document is gone.
  [[nodiscard]] std::optional<std::uint64_t> document_at(const std::string& address) const;
  [[nodiscard]] bool is_current(std::uint64_t document) const;

 private:
  struct State {
    std::uint64_t document = 0;
    // The latest first; a page that changes its address without end keeps only the recent ones.
    std::deque<std::string> addresses;
  };
  static void add_address(State& state, ICoreWebView2* view);

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace velmora
