// The main window of the program's running start, as a later start finds it.
#pragma once

namespace velmora {

// Restores the running start's main window if it is minimized and brings it to the front; a window
// still hidden (the running start waits for its engine) gets the right to take the foreground
// itself when it shows. Only a window of the program's class, in another process that runs this
// very executable file, is touched: no other program's window is restored or given the
// foreground. False when there is none.
bool bring_running_window_forward();

}  // namespace velmora
