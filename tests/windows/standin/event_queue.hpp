// The engine's way of calling the shell, as the stand-in plays it: every event and completion is
// queued and raised later from the shell's message loop, one handler at a time, never inside a
// call the shell made. Other models post their events here too.
#pragma once

#include <wrl/client.h>

#include <functional>
#include <vector>

namespace standin {

// Runs `task` on a later turn of the shell's message loop, after every task posted before it.
// "This operation starts a navigation and the corresponding NavigationStarting event triggers
// sometime after Navigate runs" (WebView2.idl, ICoreWebView2::Navigate); completion handlers
// likewise run after the method returned (WebView2.idl: "This method is applied asynchronously").
void post(std::function<void()> task);

// Posts `task` once `milliseconds` have passed: the engine's reports that come "every few seconds".
// Idle steps wait for it too.
void post_after(unsigned milliseconds, std::function<void()> task);

// Runs `step` once nothing the engine owes the shell is queued: the scenario's next step waits
// until the engine and the shell have settled. Timer turns come only when the shell's own queue
// is empty, so whatever the shell posted to itself runs first.
void when_idle(std::function<void()> step);

// Calls one handler of the shell. A handler that runs inside another (an event raised
// synchronously from a method the shell called in a handler) is something the engine never does;
// it is recorded as "nested_handlers", which fails the test.
void call_handler(const std::function<void()>& call);

// Raises an event: each handler in subscription order, one at a time.
template <class Handler, class Sender, class Args>
void raise(const std::vector<Microsoft::WRL::ComPtr<Handler>>& handlers, Sender* sender, Args* args) {
  const std::vector<Microsoft::WRL::ComPtr<Handler>> copy = handlers;  // a handler may subscribe another
  for (const auto& handler : copy) call_handler([&] { handler->Invoke(sender, args); });
}

}  // namespace standin
