// A later start of the program while one runs: it hands over to the running one and ends.
#include "shell/gtk/second_start.hpp"

#include <cstdio>
#include <utility>

namespace velmora {

SecondStart::SecondStart(std::unique_ptr<ApplicationInstance> instance)
    : instance_(std::move(instance)) {}

RunOutcome SecondStart::run_impl() {
  if (!instance_->bring_running_one_forward()) {
    // Found by the profile's lock alone: with no session bus there is no way to reach it.
    std::fputs("Velmora Radio is already running with this profile; this start ends here.\n",
               stderr);
  }
  return {};
}

}  // namespace velmora
