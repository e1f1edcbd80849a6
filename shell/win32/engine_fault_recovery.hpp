// The engine's ProcessFailed event for one web view: reload, our stopped page, a new engine, or
// giving up, as the window's EngineRecovery decides.
#pragma once

#include "shell/policy/engine_recovery.hpp"
#include "shell/win32/program_navigation.hpp"

#include "WebView2.h"

#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>

namespace velmora {

class ProcessFailureWatch {
 public:
  struct Shell {
    // The engine's browser process is gone and the web view with it: the shell builds a new
    // environment and web view in the same window, which then loads `address`. Called inside
    // the engine's event; the shell acts on it later, from its loop.
    std::function<void(std::string address)> rebuild;
    // The engine failed again after it was built anew: the run ends as a failed set-up.
    std::function<void(std::string description)> give_up;
  };

  // `recovery` belongs to the window and outlives every web view built in it; reloads and the
  // stopped page go through `navigate`.
  ProcessFailureWatch(ICoreWebView2* view, EngineRecovery& recovery, Shell shell, ProgramNavigation navigate);
  ProcessFailureWatch(const ProcessFailureWatch&) = delete;
  ProcessFailureWatch& operator=(const ProcessFailureWatch&) = delete;
  ~ProcessFailureWatch();

  // The engine's code when it refuses the handler.
  HRESULT subscribe();

 private:
  HRESULT on_failed(ICoreWebView2ProcessFailedEventArgs* args);
  HRESULT on_content_loading(ICoreWebView2ContentLoadingEventArgs* args);

  Microsoft::WRL::ComPtr<ICoreWebView2> view_;
  EngineRecovery& recovery_;
  Shell shell_;
  ProgramNavigation navigate_;
  // The document on screen, noted as each one commits: a web view closed with the browser process
  // no longer says what it showed.
  std::string shown_;
  // The engine's handler holds this weakly and does nothing once the watch is gone.
  std::shared_ptr<ProcessFailureWatch*> self_ = std::make_shared<ProcessFailureWatch*>(this);
};

}  // namespace velmora
