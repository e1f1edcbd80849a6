// Noticing that the engine's network process ended, which the engine tells its embedder nowhere.
#pragma once

#include "shell/policy/engine_recovery.hpp"

#include <webkit2/webkit2.h>

#include <functional>

namespace velmora {

// From now on, `ended` runs on the main loop each time the network process that serves `view`
// ends, with why, as far as the system tells. The engine starts a new process for the next load,
// but the pages' loads in flight, the station's stream among them, die with the old one.
void watch_network_process(WebKitWebView* view, std::function<void(EngineFaultReason)> ended);

}  // namespace velmora
