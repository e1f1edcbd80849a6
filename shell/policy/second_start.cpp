// A later start of the program while one runs: it hands over to the running one and ends.
#include "shell/policy/second_start.hpp"

#include <cstdio>
#include <utility>

namespace velmora {

SecondStart::SecondStart(std::function<bool()> bring_running_one_forward)
    : bring_running_one_forward_(std::move(bring_running_one_forward)) {}

RunOutcome SecondStart::run_impl() {
  if (!bring_running_one_forward_()) {
    // The running one is there all the same: its lock says so. It shows its window once it can.
    std::fputs("Velmora Radio is already running with this profile; this start ends here.\n",
               stderr);
  }
  return {};
}

}  // namespace velmora
