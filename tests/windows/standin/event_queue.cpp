// The stand-in engine's event queue, driven by a thread timer of the shell's message loop.
#include "event_queue.hpp"

#include "standin_record.hpp"

#include <windows.h>

#include <deque>
#include <map>

namespace standin {
namespace {

std::deque<std::function<void()>>& engine_tasks() {
  static std::deque<std::function<void()>> queue;
  return queue;
}

std::deque<std::function<void()>>& idle_steps() {
  static std::deque<std::function<void()>> queue;
  return queue;
}

// True while a timer for run_next is pending, so posts made before it fires share that one timer.
bool scheduled = false;
int handler_depth = 0;

std::map<UINT_PTR, std::function<void()>>& delayed() {
  static std::map<UINT_PTR, std::function<void()>> tasks;
  return tasks;
}

void schedule();

// Runs at most one task per timer turn. With only delayed tasks outstanding it returns without a
// new timer; run_delayed's post starts the turns again.
void CALLBACK run_next(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  // Cleared before the task runs, so a post made inside it can set the next timer.
  scheduled = false;
  // The scenario waits for delayed reports as for queued ones.
  if (engine_tasks().empty() && !delayed().empty()) return;
  std::deque<std::function<void()>>& source = !engine_tasks().empty() ? engine_tasks() : idle_steps();
  if (source.empty()) return;
  // Off the queue before it runs, so a message loop inside the task cannot start it twice.
  std::function<void()> task = std::move(source.front());
  source.pop_front();
  task();
  schedule();
}

void schedule() {
  if (scheduled || (engine_tasks().empty() && idle_steps().empty())) return;
  scheduled = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, run_next) != 0;
}

}  // namespace

void post(std::function<void()> task) {
  engine_tasks().push_back(std::move(task));
  schedule();
}

namespace {

void CALLBACK run_delayed(HWND, UINT, UINT_PTR timer, DWORD) {
  // SetTimer repeats until killed; each delayed task is due once.
  KillTimer(nullptr, timer);
  const auto found = delayed().find(timer);
  if (found == delayed().end()) return;
  std::function<void()> task = std::move(found->second);
  delayed().erase(found);
  post(std::move(task));
}

}  // namespace

void post_after(unsigned milliseconds, std::function<void()> task) {
  const UINT_PTR timer = SetTimer(nullptr, 0, milliseconds, run_delayed);
  // With no timer the task is queued at once, so it is not lost.
  if (timer == 0) {
    post(std::move(task));
    return;
  }
  delayed().emplace(timer, std::move(task));
}

void when_idle(std::function<void()> step) {
  idle_steps().push_back(std::move(step));
  schedule();
}

// A handler called within another brings the depth to 2, which is recorded; both still run.
void call_handler(const std::function<void()>& call) {
  if (++handler_depth > 1) record({{"event", "nested_handlers"}, {"depth", handler_depth}});
  call();
  --handler_depth;
}

}  // namespace standin
