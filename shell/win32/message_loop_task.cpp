// Work posted to a message-only window of our own and run when the message loop reaches it.
#include "shell/win32/message_loop_task.hpp"

#include <windows.h>

#include <cstdio>
#include <map>
#include <memory>

namespace velmora {
namespace {

constexpr UINT kRunTask = WM_APP + 0x40;
constexpr wchar_t kClassName[] = L"VelmoraMessageLoopTask";

// Tasks waiting for their timer, by the timer's id; the loop's thread alone touches them.
std::map<UINT_PTR, std::function<void()>>& timed_tasks() {
  static std::map<UINT_PTR, std::function<void()>> tasks;
  return tasks;
}

void run(const std::function<void()>& task) {
  try {
    task();
  } catch (...) {
    // Nothing may unwind into the loop; the task's own work is lost, the program goes on.
    std::fputs("velmora: a posted task failed\n", stderr);
  }
}

LRESULT CALLBACK task_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER) {
    KillTimer(window, wparam);
    const auto found = timed_tasks().find(wparam);
    if (found == timed_tasks().end()) return 0;
    const std::function<void()> task = std::move(found->second);
    timed_tasks().erase(found);
    run(task);
    return 0;
  }
  if (message != kRunTask) return DefWindowProcW(window, message, wparam, lparam);
  const std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
  run(*task);
  return 0;
}

// A message-only window: it is never shown and gets no broadcasts, only what we post to it.
// https://learn.microsoft.com/en-us/windows/win32/winmsg/window-features#message-only-windows
HWND task_window() {
  static HWND window = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = task_window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kClassName;
    RegisterClassExW(&window_class);
    return CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }();
  return window;
}

}  // namespace

void prepare_message_loop_tasks() { task_window(); }

void post_to_message_loop(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  const HWND window = task_window();
  if (window != nullptr && PostMessageW(window, kRunTask, 0, reinterpret_cast<LPARAM>(owned.get()))) {
    owned.release();  // the window procedure takes it back
    return;
  }
  std::fprintf(stderr, "velmora: could not post a task to the message loop (error %lu)\n", GetLastError());
}

void post_to_message_loop_after(std::chrono::milliseconds delay, std::function<void()> task) {
  static UINT_PTR next_id = 1;
  const HWND window = task_window();
  const UINT_PTR id = next_id++;
  if (window != nullptr && SetTimer(window, id, static_cast<UINT>(delay.count()), nullptr) != 0) {
    timed_tasks().emplace(id, std::move(task));
    return;
  }
  std::fprintf(stderr, "velmora: could not set a timer on the message loop (error %lu)\n", GetLastError());
}

}  // namespace velmora
