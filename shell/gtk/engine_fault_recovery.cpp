// The window's web view recovers by itself when the engine's web or network process ends.
#include "shell/gtk/engine_fault_recovery.hpp"

#include "shell/policy/engine_recovery.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/network_process_watch.hpp"
#include "shell/gtk/station_trust.hpp"
#include "shell/policy/setup_error.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/policy/listener_language.hpp"
#include "shell/system_languages.hpp"
#include "velmora/station.hpp"

#include <cstdio>
#include <memory>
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

void recover(WebKitWebView* view, const EngineFault& fault) {
  auto* recovery = static_cast<EngineRecovery*>(g_object_get_data(G_OBJECT(view), kRecoveryKey));
  const RecoveryAction action = recovery->on_fault(fault, EngineRecovery::Clock::now());
  const std::string address =
      address_after_fault(action, fault, shown_page(view), kStationUrl, kPrivateOriginValue,
                          listener_language(system_languages()));
  std::fprintf(stderr, "%s\n", fault_log_line(fault, action, address).c_str());
  std::fflush(stderr);
  if (!address.empty()) {
    webkit_web_view_load_uri(view, address.c_str());
  }
}

// https://webkitgtk.org/reference/webkit2gtk/stable/signal.WebView.web-process-terminated.html
// The view stays; a load starts a new web process for it.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer) {
  recover(view, {EnginePart::page_renderer, reason_of(reason), false});
}

// The system tells us of the network process's end before the engine has seen its connection
// close; until then whatever the engine sends goes to the dead process. A question to the network
// process is answered by the live one, or given up when the engine sees the old one gone: either
// way the engine knows by then. The engine hands a certificate allowed for a host only to the
// network process of the moment, so the next one hears of it again before the page is loaded.
void after_engine_noticed(WebKitWebView* view, EngineFaultReason reason) {
  struct Pending {
    GObjectPtr<WebKitWebView> view;
    EngineFaultReason reason;
  };
  WebKitWebsiteDataManager* website_data =
      webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view));
  g_object_ref(view);
  webkit_website_data_manager_fetch(
      website_data, WEBKIT_WEBSITE_DATA_HSTS_CACHE, nullptr,
      +[](GObject* manager, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        GList* found = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager),
                                                                result, &error);
        g_list_free_full(found, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
        if (error != nullptr) g_error_free(error);
        WebKitWebView* shown_in = pending->view.get();
        try {
          trust_station_certificate(webkit_web_view_get_context(shown_in));
        } catch (const SetupError&) {
          // Read once at start-up already; should it fail now, the load shows the refusal.
        }
        recover(shown_in, {EnginePart::network, pending->reason, false});
      },
      new Pending{GObjectPtr<WebKitWebView>(view), reason});
}

}  // namespace

void recover_from_web_process_faults(WebKitWebView* view) {
  g_object_set_data_full(G_OBJECT(view), kRecoveryKey, new EngineRecovery(),
                         +[](gpointer recovery) { delete static_cast<EngineRecovery*>(recovery); });
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  // The page survives its network process, but not its stream or any other load in flight, and
  // it cannot load anything again by itself: it is loaded again as after its own process's end.
  watch_network_process(view, [view](EngineFaultReason reason) {
    after_engine_noticed(view, reason);
  });
}

}  // namespace velmora
