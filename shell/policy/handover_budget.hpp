// The hand-over rule's count: every hand-over a page causes (a new window, a download, a
// "plugin:shell|open" call, the link interception's among them) is either the one that a
// listener's fresh activation gives, or draws from one budget per top-level page and caller.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace velmora {

// At most this many hand-overs in any window of this length for one top-level page and one calling
// origin: a click each is plenty for a listener, and a page that opens without a click, or finds
// a way to fake gestures, still cannot flood the desktop.
inline constexpr std::size_t kMaxHandovers = 3;
inline constexpr std::chrono::seconds kHandoverPeriod{10};

class HandoverBudget {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit HandoverBudget(Clock clock = &std::chrono::steady_clock::now);

  // A listener's own click or key reached a document of `origin` (the engine says so, never the
  // page): one activation, which one hand-over the engine says an activation made, asked by that
  // origin, may take. Activations older than kHandoverPeriod are gone.
  void listener_acted(std::string_view origin);

  // Admits one hand-over of the top-level page at `top_page` for the calling document at `caller`.
  // `activated`: the engine says the caller acts on a fresh user activation (a click's handler, a
  // key's). Such a hand-over takes one of the activations of the caller's origin, when it has one
  // left, and no budget: a listener's click is never refused for a page's count. Every other hand-over (a
  // script's own, the second one a click's handler makes) spends from the budget of the pair of
  // origins; false, spending nothing, when that pair has spent kMaxHandovers in the last
  // kHandoverPeriod.
  bool admit(std::string_view top_page, std::string_view caller, bool activated);

  // Spends one hand-over of the top-level page at `top_page` for the calling document at
  // `caller` (an empty caller: a frame the engine does not name). Each pair of their origins has
  // a budget of its own, so a frame of another site cannot spend the station's. False, spending
  // nothing, when that pair has spent kMaxHandovers in the last kHandoverPeriod.
  bool spend(std::string_view top_page, std::string_view caller);

 private:
  // Pairs that spent within the period; the oldest goes when more are kept, which can only give
  // a pair back what it spent.
  static constexpr std::size_t kMostPairs = 64;

  Clock clock_;
  // The listener's activations not yet taken, by origin, oldest first; a few of each for a few
  // origins, as many as a listener's hands make in a period.
  static constexpr std::size_t kMostActivations = 16;
  std::map<std::string, std::deque<std::chrono::steady_clock::time_point>, std::less<>> activations_;
  std::map<std::string, std::deque<std::chrono::steady_clock::time_point>, std::less<>> spent_;
};

}  // namespace velmora
