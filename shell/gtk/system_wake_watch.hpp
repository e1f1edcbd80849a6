// The desktop's reports that a dropped connection may work again: the network back, a resume.
#pragma once

#include "keeper/system_wake.hpp"

#include <functional>

namespace velmora {

// Calls `on_wake` on the main loop for each report, for the rest of the run. Without a system bus
// or logind there are no resume reports, and that is no error.
void watch_system_wakes(std::function<void(SystemWake)> on_wake);

}  // namespace velmora
