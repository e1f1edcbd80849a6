// A later start of the program while one runs: it hands over to the running one and ends.
#pragma once

#include "shell/window_shell.hpp"

#include <functional>

namespace velmora {

// Its run asks the running program to bring its window to the front and returns at once, with no
// window and no web view of its own, so the profile is never opened twice; the program ends
// with 0.
class SecondStart final : public WindowShell {
 public:
  // `bring_running_one_forward` is the backend's request; false when the running program could
  // not be reached (no bus to carry the request, or no window of it yet).
  explicit SecondStart(std::function<bool()> bring_running_one_forward);

 private:
  RunOutcome run_impl() override;

  std::function<bool()> bring_running_one_forward_;
};

}  // namespace velmora
