// What the program registers with the window shell before the application is built.
#pragma once

#include "bridge/dispatch/command_bridge.hpp"
#include "bridge/dispatch/module_registry.hpp"

#include <functional>

namespace velmora {

// One event of the run loop, as the run-event handler sees it.
struct RunEvent {
  enum class Kind {
    ready,           // the loop's first turn, after the windows were created
    exit_requested,  // the last window is gone; the handler may keep the loop running
    exit,            // the loop is about to end
  };

  Kind kind = Kind::ready;
  bool exit_prevented = false;

  void prevent_exit() { exit_prevented = true; }
};

using RunEventHandler = std::function<void(RunEvent&)>;

// The program has no start-up hook, no menu and no window, web-view or page-load handlers, so
// the registrations carry none of them.
struct AppRegistrations {
  ModuleRegistry modules;
  AppCommands commands{{}, [](CommandCall&, Responder&) { return false; }};
  RunEventHandler run_event_handler = [](RunEvent&) {};
};

}  // namespace velmora
