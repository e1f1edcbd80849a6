// The one budget that every hand-over a page causes draws from: new windows, downloads, and
// "plugin:shell|open" calls, the link interception's among them.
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
  std::map<std::string, std::deque<std::chrono::steady_clock::time_point>, std::less<>> spent_;
};

}  // namespace velmora
