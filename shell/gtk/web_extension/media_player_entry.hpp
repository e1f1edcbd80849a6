// The desktop entry that the engine's media player reports to the desktop's media controls.
#pragma once

#include <string>

namespace velmora {

// From now on, every D-Bus connection this process opens answers the media player's DesktopEntry
// property with `desktop_entry` where the engine would answer with an empty text. Call once,
// before the engine can start a media player.
void report_media_player_desktop_entry(std::string desktop_entry);

}  // namespace velmora
