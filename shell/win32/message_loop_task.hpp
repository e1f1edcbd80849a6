// Work that must not run inside the engine's event handler that asked for it.
#pragma once

#include <chrono>
#include <functional>

namespace velmora {

// Runs `task` on a later turn of this thread's message loop, after the handler that posted it has
// returned to the engine. Whatever the task does (the system's handler for an address may show
// UI of its own) then never happens while the engine waits on us. Must be called on the thread
// that runs the loop; a task that cannot be posted is dropped, and its failure written to
// standard error.
void post_to_message_loop(std::function<void()> task);

// Runs `task` on the loop once `delay` has passed, as post_to_message_loop does. Timers are served
// by the same message-only window, so a modal loop (a window drag, a menu) does not hold them up.
void post_to_message_loop_after(std::chrono::milliseconds delay, std::function<void()> task);

}  // namespace velmora
