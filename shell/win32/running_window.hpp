// The main window of the program's running start, as a later start finds it.
#pragma once

namespace velmora {

// Restores the running start's main window if it is minimized and brings it to the front. Only a
// visible window of the program's class, in another process that runs this very executable file,
// is touched: no other program's window is restored or given the foreground. False when there is
// none, as while the running start is still waiting for its engine.
bool bring_running_window_forward();

}  // namespace velmora
