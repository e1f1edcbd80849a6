// The window shell: the platform layer (event loop, windows, web views) that each backend fills in.
#pragma once

#include "shell/app_context.hpp"
#include "shell/app_registrations.hpp"

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace velmora {

// How the event loop ended: after the last window closed, or because a window or its web view
// could not be set up on the loop's first turn (then with the error's description).
struct RunOutcome {
  std::optional<std::string> setup_error;
};

class WindowShell {
 public:
  WindowShell() = default;
  WindowShell(const WindowShell&) = delete;
  WindowShell& operator=(const WindowShell&) = delete;
  virtual ~WindowShell() = default;

  // Runs the event loop on the calling thread. On its first turn it creates one window, with its
  // web view, for each window entry of the configuration; it returns when the last window is gone
  // and the run-event handler let the loop end, or as soon as setting up a window failed.
  RunOutcome run() { return run_impl(); }

 private:
  virtual RunOutcome run_impl() = 0;
};

// Creates the native event loop on the calling thread (the process's first thread) and hands the
// registered modules and command handler to the command bridge, with this run's invoke key. The
// context must outlive the shell. Defined by the backend that the build selects; the error text
// describes what failed, e.g. that no display could be opened.
//
// One program runs per user. When another start of it is already running, the backend opens no
// window and no profile: the shell it returns asks the running one to restore and focus its
// window, and its run() returns at once with no error, so the process ends with 0. On Linux the
// running start owns the identifier on the session bus, with a lock in the data folder where
// there is no bus; on Windows the counterpart is a mutex named after the identifier in the
// user's session and the running window brought forward.
using BuildResult = std::variant<std::unique_ptr<WindowShell>, std::string>;
[[nodiscard]] BuildResult build_window_shell(const AppContext& context,
                                             AppRegistrations registrations);

}  // namespace velmora
