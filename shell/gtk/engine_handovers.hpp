// The engine's downloads and new-window requests: never saved, never a second window; what the
// hand-over rule allows goes to the system's handler.
#pragma once

#include "shell/policy/handover_budget.hpp"
#include "shell/policy/handover_gate.hpp"
#include "shell/policy/recent_decisions.hpp"

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

namespace velmora {

// A radio window has no business saving files or opening windows: left alone the engine would
// save any page's download into the Downloads folder under a name the server chooses, without
// asking, and open pop-ups. Every download is cancelled before its response arrives (so no file
// is ever created) and every new window is refused; the gate decides which of their addresses the
// user's own browser or mail program gets.
class EngineHandovers {
 public:
  // `budget` is the one the opener stands behind (put_opener_behind_budget): the listener's clicks
  // and keys on a view's documents are its activations.
  EngineHandovers(HandoverGate gate, std::shared_ptr<HandoverBudget> budget)
      : gate_(std::move(gate)), budget_(std::move(budget)) {}
  EngineHandovers(const EngineHandovers&) = delete;
  EngineHandovers& operator=(const EngineHandovers&) = delete;

  // The context's downloads; once, for the context every view shares.
  void watch_downloads(WebKitWebContext* context);
  // One view's new-window requests, its navigations, which say whether a user asked for them, and
  // the extension's word of the listener's clicks and keys on its documents.
  void watch_view(WebKitWebView* view);

 private:
  // What the view decided before a download: on a navigation the engine says whether a user's
  // gesture made it, on a response whether it is the top-level document's.
  struct Decisions {
    RecentDecisions navigations;  // flag: a user's gesture
    RecentDecisions responses;    // flag: the top-level document's
  };

  void on_download(WebKitDownload* download);
  void note(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);

  HandoverGate gate_;
  std::shared_ptr<HandoverBudget> budget_;
  std::map<WebKitWebView*, Decisions> recent_;
};

}  // namespace velmora
