// The one rule by which the engine's own requests to leave the web view (a download, a new
// window) reach the system's handler: a user's gesture, the opener's scope, a trusted page, and the
// hand-over budget that pages' own opens draw from too (handover_budget.hpp).
#pragma once

#include "bridge/dispatch/module_registry.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace velmora {

enum class HandoverKind { download, new_window };

// What the engine reports about one request; nothing here is the page's own word.
struct HandoverRequest {
  HandoverKind kind = HandoverKind::new_window;
  std::string_view address;        // what the engine would load
  bool user_gesture = false;       // the user asked for it (a click, a key), not a script alone
  bool from_top_document = false;  // the top-level document made it, not a frame
  std::string_view top_page;       // the top-level document's address
  // The origin the engine names as the request's maker (a new window's Referer), when it names
  // one: a page may leave it out, never name another origin. Empty: a frame not named.
  std::string_view caller = {};
};

enum class HandoverOutcome {
  handed_over,
  no_gesture,
  not_a_web_address,     // a download of an address that is not http(s): a page's data: or blob:
  from_a_frame,          // a download that a frame of another origin started
  untrusted_page,        // a download from a top-level page that may not hand addresses over
  too_many,              // the top-level page and caller spent their hand-over budget
  not_opened,            // outside the opener's scope and screen, or the system refused it
};

// Why a request was refused, as the standard error line says it (empty for one handed over).
[[nodiscard]] std::string_view handover_refusal_reason(HandoverOutcome outcome);

class HandoverGate {
 public:
  // Whether the top-level page at this address may have its downloads handed over (the station
  // and the private origin).
  using TrustedPage = std::function<bool(std::string_view page_address)>;

  HandoverGate(const ModuleRegistry& modules, TrustedPage may_download);

  // Hands the address to the "shell" module's "open" when the rule allows it; that module spends
  // from the budget (put_opener_behind_budget). Everything else
  // opens nothing and writes one line to standard error, with at most a short, printable piece
  // of the address.
  HandoverOutcome hand_over(const HandoverRequest& request);

 private:
  HandoverOutcome decide(const HandoverRequest& request);

  const ModuleRegistry& modules_;
  TrustedPage may_download_;
};

}  // namespace velmora
