// The process entry of Velmora Radio.
#include "app/startup.hpp"

// The story of a run, as a newcomer might want to read it:
//
//   1. The program takes no arguments and reads no settings of its own: everything it needs (its
//      configuration, its start page, its icon, its permission table) is compiled in.
//   2. run_application() registers the external link opener and the "greet" handler, assembles
//      those compiled-in parts into one immutable AppContext, and builds the window shell on this,
//      the process's first thread. Without a display the build fails: exit code 101.
//   3. On the event loop's first turn the shell opens the main window, maximized, with a web view
//      whose profile lives in the per-user data folder. The web view loads the start page from
//      the program's private origin, and the start page sends it on to the station's website.
//      Every page gets the command bridge before its own scripts run.
//   4. While the window is open the loop sleeps until something happens: a page's call, a click,
//      a redraw. Calls are dispatched on this thread, one at a time.
//   5. Closing the window ends the loop, and the process ends with 0. A window or web view that
//      cannot be set up ends it with 101 and "Failed to setup app: " on standard error.
int main() {
  return velmora::run_application();
}
