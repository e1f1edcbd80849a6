// The last few decisions of the engine, by address.
#include "shell/policy/recent_decisions.hpp"

namespace velmora {

void RecentDecisions::note(std::string_view address, bool flag) {
  kept_.push_back({std::string(address), flag});
  if (kept_.size() > kKept) kept_.pop_front();
}

std::optional<bool> RecentDecisions::latest(std::string_view address) const {
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    if (it->address == address) return it->flag;
  }
  return std::nullopt;
}

}  // namespace velmora
