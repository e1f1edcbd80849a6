// Work that must not run inside the engine's event handler that asked for it.
#pragma once

#include <chrono>
#include <functional>

namespace velmora {

// Makes the message-only window that runs posted tasks; on the loop's thread, before any other
// thread posts.
void prepare_message_loop_tasks();

// Runs `task` on a later turn of the loop's message loop, after the handler that posted it has
// returned to the engine. Whatever the task does (the system's handler for an address may show
// UI of its own) then never happens while the engine waits on us. Callable from any thread once
// the loop's thread has prepared the tasks' window (or posted once itself); a task that cannot be
// posted is dropped, and its failure written to standard error.
void post_to_message_loop(std::function<void()> task);

// Runs `task` on the loop once `delay` has passed, as post_to_message_loop does; on the loop's
// thread only. Timers are served
// by the same message-only window, so a modal loop (a window drag, a menu) does not hold them up.
void post_to_message_loop_after(std::chrono::milliseconds delay, std::function<void()> task);

}  // namespace velmora
