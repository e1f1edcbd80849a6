// The window's web view recovers by itself when the engine's web process ends.
#include "shell/gtk/engine_fault_recovery.hpp"

#include "shell/common/engine_recovery.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "velmora/station.hpp"

#include <cstdio>
#include <string>

namespace velmora {
namespace {

constexpr const char* kRecoveryKey = "velmora-engine-recovery";

// https://webkitgtk.org/reference/webkit2gtk/stable/enum.WebProcessTerminationReason.html
EngineFaultReason reason_of(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return EngineFaultReason::memory_limit;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return EngineFaultReason::ended;
    case WEBKIT_WEB_PROCESS_CRASHED:
      break;
  }
  // A process that the system killed (SIGKILL from the out-of-memory killer or a user) is reported
  // as a crash: the engine cannot tell the two apart.
  return EngineFaultReason::crashed;
}

// The committed page: what the listener saw, not a navigation that was still under way.
std::string shown_page(WebKitWebView* view) {
  WebKitBackForwardListItem* item =
      webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
  const char* address = item != nullptr ? webkit_back_forward_list_item_get_uri(item) : nullptr;
  if (address == nullptr) {
    address = webkit_web_view_get_uri(view);
  }
  return address != nullptr ? address : "";
}

// https://webkitgtk.org/reference/webkit2gtk/stable/signal.WebView.web-process-terminated.html
// The view stays; a load starts a new web process for it.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer) {
  auto* recovery = static_cast<EngineRecovery*>(g_object_get_data(G_OBJECT(view), kRecoveryKey));
  const EngineFault fault{EnginePart::page_renderer, reason_of(reason), false};
  const RecoveryAction action = recovery->on_fault(fault, EngineRecovery::Clock::now());
  const std::string address =
      address_after_fault(action, fault, shown_page(view), kStationUrl, kPrivateOriginValue);
  std::fprintf(stderr, "%s\n", fault_log_line(fault, action, address).c_str());
  std::fflush(stderr);
  if (!address.empty()) {
    webkit_web_view_load_uri(view, address.c_str());
  }
}

}  // namespace

void recover_from_web_process_faults(WebKitWebView* view) {
  g_object_set_data_full(G_OBJECT(view), kRecoveryKey, new EngineRecovery(),
                         +[](gpointer recovery) { delete static_cast<EngineRecovery*>(recovery); });
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
}

}  // namespace velmora
