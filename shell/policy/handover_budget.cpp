// Counting hand-overs per top-level page and calling origin.
#include "shell/policy/handover_budget.hpp"

#include "bridge/acl/web_origin.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace velmora {
namespace {

// An address's origin, short whatever the page made its address; anything without a host (an
// opaque origin, an unnamed frame) keys as the one opaque origin.
std::string origin_of(std::string_view address) { return serialized_origin(address).value_or("null"); }

}  // namespace

HandoverBudget::HandoverBudget(Clock clock) : clock_(std::move(clock)) {}

void HandoverBudget::listener_acted(std::string_view origin) {
  const auto now = clock_();
  // The sweep covers every origin, not just this one, and also drops the empty queues that admit
  // leaves behind, so the back() calls below never meet an empty queue.
  for (auto pair = activations_.begin(); pair != activations_.end();) {
    auto& times = pair->second;
    while (!times.empty() && now - times.front() >= kHandoverPeriod) times.pop_front();
    pair = times.empty() ? activations_.erase(pair) : std::next(pair);
  }
  auto& times = activations_[origin_of(origin)];
  times.push_back(now);
  // One activation is added per call, so dropping one, the oldest, restores the limit.
  if (times.size() > kMostActivations) times.pop_front();
  // The same limit of 16 bounds the origins: a 17th pushes out the one whose latest activation is
  // oldest.
  if (activations_.size() > kMostActivations) {
    activations_.erase(std::min_element(activations_.begin(), activations_.end(), [](const auto& a, const auto& b) {
      return a.second.back() < b.second.back();
    }));
  }
}

bool HandoverBudget::admit(std::string_view top_page, std::string_view caller, bool activated) {
  if (activated) {
    const auto now = clock_();
    if (const auto found = activations_.find(origin_of(caller)); found != activations_.end()) {
      auto& times = found->second;
      while (!times.empty() && now - times.front() >= kHandoverPeriod) times.pop_front();
      // The oldest activation goes first, leaving fresher ones for later hand-overs. A queue
      // emptied here stays in the map until the next listener_acted.
      if (!times.empty()) {
        times.pop_front();
        return true;
      }
    }
  }
  return spend(top_page, caller);
}

bool HandoverBudget::spend(std::string_view top_page, std::string_view caller) {
  const auto now = clock_();
  for (auto pair = spent_.begin(); pair != spent_.end();) {
    auto& times = pair->second;
    while (!times.empty() && now - times.front() >= kHandoverPeriod) times.pop_front();
    pair = times.empty() ? spent_.erase(pair) : std::next(pair);
  }
  // A space keeps the two apart: no origin holds one.
  const std::string key = origin_of(top_page) + " " + origin_of(caller);
  auto found = spent_.find(key);
  if (found == spent_.end()) {
    // Room is made before the insertion because a new pair's queue is still empty, and the
    // comparison reads back().
    if (spent_.size() >= kMostPairs) {
      spent_.erase(std::min_element(spent_.begin(), spent_.end(), [](const auto& a, const auto& b) {
        return a.second.back() < b.second.back();
      }));
    }
    found = spent_.emplace(key, std::deque<std::chrono::steady_clock::time_point>{}).first;
  }
  // A refusal records no time, so repeated attempts do not prolong the wait. After hand-overs at
  // 0, 4 and 9 seconds, one at 9.5 is refused; at 10 the first has expired and one is admitted.
  if (found->second.size() >= kMaxHandovers) return false;
  found->second.push_back(now);
  return true;
}

}  // namespace velmora
