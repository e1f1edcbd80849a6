// The engine's ProcessFailed event for one web view, read into the portable recovery decision.
#include "shell/win32/engine_fault_recovery.hpp"

#include "shell/policy/listener_language.hpp"
#include "shell/system_languages.hpp"
#include "shell/win32/com_callback.hpp"
#include "shell/win32/engine_settings.hpp"
#include "shell/win32/wide_text.hpp"
#include "velmora/station.hpp"

#include <cstdio>
#include <utility>

namespace velmora {
namespace {

using Microsoft::WRL::ComPtr;

// WebView2.idl, COREWEBVIEW2_PROCESS_FAILED_KIND: the renderer of the top document exited or hangs
// (the page is gone or frozen; the app may reload it); a frame-only renderer exited (the top-level
// document is not affected, its frames show an error); the browser process exited (the web view
// is closed and must be made anew, with a new environment). The engine restarts the GPU and
// utility processes itself.
EnginePart part_of(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return EnginePart::whole_engine;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      return EnginePart::page_renderer;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED:
      return EnginePart::frame_renderer;
    default:
      return EnginePart::helper;
  }
}

// WebView2.idl, COREWEBVIEW2_PROCESS_FAILED_REASON, from the event's second interface; a runtime
// without it says only that the process exited, or hangs.
EngineFaultReason reason_of(COREWEBVIEW2_PROCESS_FAILED_KIND kind, ICoreWebView2ProcessFailedEventArgs* args) {
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
    return EngineFaultReason::unresponsive;
  }
  ComPtr<ICoreWebView2ProcessFailedEventArgs2> args2;
  COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
  if (FAILED(args->QueryInterface(IID_ICoreWebView2ProcessFailedEventArgs2,
                                  reinterpret_cast<void**>(args2.GetAddressOf()))) ||
      !args2 || FAILED(args2->get_Reason(&reason))) {
    return EngineFaultReason::crashed;
  }
  switch (reason) {
    case COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY:
      return EngineFaultReason::memory_limit;
    case COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED:
      return EngineFaultReason::ended;
    case COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE:
      return EngineFaultReason::unresponsive;
    default:
      return EngineFaultReason::crashed;
  }
}

}  // namespace

ProcessFailureWatch::ProcessFailureWatch(ICoreWebView2* view, EngineRecovery& recovery, Shell shell,
                                         ProgramNavigation navigate)
    : view_(view), recovery_(recovery), shell_(std::move(shell)), navigate_(std::move(navigate)) {}

ProcessFailureWatch::~ProcessFailureWatch() { self_.reset(); }

HRESULT ProcessFailureWatch::subscribe() {
  EventRegistrationToken token{};
  const HRESULT result = view_->add_ContentLoading(
      make_callback<ICoreWebView2ContentLoadingEventHandler>(IID_ICoreWebView2ContentLoadingEventHandler,
                                                             guarded(self_, &ProcessFailureWatch::on_content_loading))
          .Get(),
      &token);
  if (FAILED(result)) return result;
  return view_->add_ProcessFailed(
      make_callback<ICoreWebView2ProcessFailedEventHandler>(IID_ICoreWebView2ProcessFailedEventHandler,
                                                            guarded(self_, &ProcessFailureWatch::on_failed))
          .Get(),
      &token);
}

HRESULT ProcessFailureWatch::on_content_loading(ICoreWebView2ContentLoadingEventArgs*) {
  LPWSTR raw_source = nullptr;
  if (SUCCEEDED(view_->get_Source(&raw_source))) shown_ = take_engine_string(raw_source);
  return S_OK;
}

HRESULT ProcessFailureWatch::on_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
  if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
  const EnginePart part = part_of(kind);
  // A frame-only renderer never held the top-level document (WebView2.idl), so that still stands.
  // A renderer that hangs lives on: "The ProcessFailed event will continue to be raised every few
  // seconds until the renderer process has become responsive again. The application can consider
  // taking action if the event keeps being raised" (COREWEBVIEW2_PROCESS_FAILED_KIND).
  const EngineFault fault{part, reason_of(kind, args), part == EnginePart::frame_renderer,
                          kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE};
  const RecoveryAction action = recovery_.on_fault(fault, EngineRecovery::Clock::now());
  LPWSTR raw_source = nullptr;
  const std::string shown = SUCCEEDED(view_->get_Source(&raw_source)) ? take_engine_string(raw_source) : shown_;
  const std::string address = address_after_fault(action, fault, shown, kStationUrl, kPrivateOriginValue,
                                                  listener_language(system_languages()));
  // Seen only when whoever started the program gave it a standard error.
  std::fprintf(stderr, "%s\n", fault_log_line(fault, action, address).c_str());
  std::fflush(stderr);
  switch (action) {
    case RecoveryAction::reload:
      // A renderer that hangs still holds the page: a navigation to the same address may commit
      // into that same frozen renderer. The IDL's own advice for it is to "reload the page, or
      // navigate away" (COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE).
      if (fault.still_running && address == shown) {
        view_->Reload();
      } else {
        navigate_(address);
      }
      break;
    case RecoveryAction::show_stopped_page:
      navigate_(address);
      break;
    case RecoveryAction::rebuild_and_reload:
    case RecoveryAction::rebuild_and_show_stopped_page:
      shell_.rebuild(address);
      break;
    case RecoveryAction::give_up:
      shell_.give_up("the engine's browser process exited again after the web view was built anew");
      break;
    case RecoveryAction::nothing:
      break;
  }
  return S_OK;
}

}  // namespace velmora
