// What the engine said about the last few navigations (or responses), found again by address when
// a download that one of them turned into arrives without saying it itself.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class RecentDecisions {
 public:
  // Enough to find the decision behind a download that follows at once; older ones fall out.
  static constexpr std::size_t kKept = 16;

  // Notes one decision: its address and what the engine said of it (a user's gesture, a
  // top-level document).
  void note(std::string_view address, bool flag);

  // What the latest decision on `address` said, or nothing when none of the kept ones was on it.
  // The latest counts: a gesture does not carry over to a later scripted navigation to the same
  // address.
  [[nodiscard]] std::optional<bool> latest(std::string_view address) const;

 private:
  struct Decision {
    std::string address;
    bool flag = false;
  };
  std::deque<Decision> kept_;
};

}  // namespace velmora
