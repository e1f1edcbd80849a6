// The light or dark mode Windows sets for applications.
#pragma once

#include "modules/window/window_host.hpp"

namespace velmora {

// The user's "default app mode" (Settings, Personalization, Colors); light where the system keeps
// no such setting.
[[nodiscard]] Theme system_app_theme();

}  // namespace velmora
