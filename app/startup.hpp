// The start-up operation: assembles the application from its compiled-in parts and runs it.
#pragma once

namespace velmora {

// Returns the process exit code: 0 once the last window was closed, 101 after a fatal
// start-up error, whose message is on standard error.
int run_application();

}  // namespace velmora
