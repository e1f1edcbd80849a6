// A later start of the program while one runs: it hands over to the running one and ends.
#pragma once

#include "shell/gtk/application_instance.hpp"
#include "shell/window_shell.hpp"

#include <memory>

namespace velmora {

// Its run brings the running program's window to the front and returns at once, with no window
// and no web view of its own, so the profile is never opened twice; the program ends with 0.
class SecondStart final : public WindowShell {
 public:
  explicit SecondStart(std::unique_ptr<ApplicationInstance> instance);

 private:
  RunOutcome run_impl() override;

  std::unique_ptr<ApplicationInstance> instance_;
};

}  // namespace velmora
