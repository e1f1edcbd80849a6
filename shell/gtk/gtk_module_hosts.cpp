// Wiring the GTK hosts to the standard modules and to the shell's windows.
#include "shell/gtk/gtk_module_hosts.hpp"

#include "shell/gtk/gtk_event_sink.hpp"
#include "shell/gtk/gtk_window_host.hpp"

#include <string>
#include <utility>

namespace velmora {
namespace {

struct TrackedView {
  std::string label;
  std::shared_ptr<EventRouter> events;
};

// The listeners belonged to the old document, whose handlers are gone with it.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) {
    const auto& tracked = *static_cast<TrackedView*>(data);
    tracked.events->forget_webview(tracked.label);
  }
}

}  // namespace

GtkModuleHosts make_gtk_module_hosts() {
  auto windows = std::make_shared<GtkWindowList>();
  auto dropped = std::make_shared<DroppedFiles>();
  auto events = std::make_shared<EventRouter>(std::make_shared<GtkEventSink>(windows));
  auto drops = std::make_shared<FileDropEvents>(events, dropped);
  return {windows, std::move(drops),
          StandardModuleHosts{
              .windows = std::make_shared<GtkWindowHost>(windows),
              .events = std::move(events),
              .dropped_files = std::move(dropped),
          }};
}

void track_window(const GtkModuleHosts& hosts, GtkWindowRecord record) {
  auto* tracked = new TrackedView{record.label, hosts.standard.events};
  g_signal_connect_data(record.view, "load-changed", G_CALLBACK(on_load_changed), tracked,
                        +[](gpointer data, GClosure*) { delete static_cast<TrackedView*>(data); },
                        GConnectFlags{});
  // The list is shared with the hosts and outlives every window, so a plain pointer is enough.
  g_signal_connect(record.window, "destroy", G_CALLBACK(+[](GtkWidget* window, gpointer list) {
                     static_cast<GtkWindowList*>(list)->remove_if(
                         [gone = GTK_WINDOW(window)](const GtkWindowRecord& r) { return r.window == gone; });
                   }),
                   hosts.windows.get());
  auto* closing = new TrackedView{record.label, hosts.standard.events};
  g_signal_connect_data(record.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                          const auto& gone = *static_cast<TrackedView*>(data);
                          gone.events->forget_webview(gone.label);
                        }),
                        closing, +[](gpointer data, GClosure*) { delete static_cast<TrackedView*>(data); },
                        GConnectFlags{});
  hosts.windows->add(std::move(record));
}

}  // namespace velmora
