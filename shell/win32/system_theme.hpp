// The light or dark mode Windows sets for applications.
#pragma once

#include "modules/window/window_host.hpp"

namespace velmora {

// The user's "default app mode" (Settings, Personalization, Colors); light where the system keeps
// no such setting.
[[nodiscard]] Theme system_app_theme();

// What the window shows where nothing of the page is painted yet, in the app mode's colours: the
// window's own background and the web view's default background, so a dark desktop sees no white
// flash before the first paint. (Windows' own dark surfaces are this grey.)
struct BackdropColour {
  unsigned char red, green, blue;
};
[[nodiscard]] constexpr BackdropColour backdrop_for(Theme theme) {
  return theme == Theme::dark ? BackdropColour{0x20, 0x20, 0x20} : BackdropColour{0xff, 0xff, 0xff};
}

}  // namespace velmora
