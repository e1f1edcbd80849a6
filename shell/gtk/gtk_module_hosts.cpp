// Wiring the GTK hosts to the standard modules and to the shell's windows.
#include "shell/gtk/gtk_module_hosts.hpp"

#include "shell/gtk/call_message.hpp"
#include "shell/gtk/gtk_event_sink.hpp"
#include "shell/gtk/gtk_window_host.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {
namespace {

struct TrackedView {
  std::string label;
  std::shared_ptr<PageDocuments> documents;
};

// The extension's word that a document began: the frame's document before it, or at the top the
// page before it, is gone with what it held. https://webkitgtk.org/reference/webkit2gtk/stable/signal.WebView.user-message-received.html
gboolean on_document_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  const std::string_view kind = webkit_user_message_get_name(message);
  const auto& tracked = *static_cast<TrackedView*>(data);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (kind == kDocumentEndedMessageName) {
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE(kDocumentEndedMessageType))) {
      const char* name = nullptr;
      g_variant_get(parameters, "(&s)", &name);
      tracked.documents->document_ended(tracked.label, name);
    }
    return TRUE;
  }
  if (kind != kDocumentMessageName) return FALSE;
  if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE(kDocumentMessageType))) {
    const char* name = nullptr;
    gboolean top_level = FALSE;
    const char* replaced = nullptr;
    const char* place = nullptr;
    g_variant_get(parameters, "(&sb&s&s)", &name, &top_level, &replaced, &place);
    tracked.documents->document_began(tracked.label, name, top_level != FALSE, replaced, place);
  }
  return TRUE;
}

// The listeners and images belonged to the old document, whose scripts are gone with it.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) {
    const auto& tracked = *static_cast<TrackedView*>(data);
    tracked.documents->document_gone(tracked.label);
  }
}

// The default main context's idle sources may be added from any thread.
// https://docs.gtk.org/glib/func.idle_add_full.html
void post_to_main_thread(std::function<void()> work) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)), +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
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
              .documents = std::make_shared<PageDocuments>(),
              .post_to_main_thread = post_to_main_thread,
          }};
}

void track_window(const GtkModuleHosts& hosts, GtkWindowRecord record) {
  auto* tracked = new TrackedView{record.label, hosts.standard.documents};
  g_signal_connect_data(record.view, "load-changed", G_CALLBACK(on_load_changed), tracked,
                        +[](gpointer data, GClosure*) { delete static_cast<TrackedView*>(data); },
                        GConnectFlags{});
  // The commit is reported before the new document's message: its web process sends both, in
  // this order, and a web process's messages arrive in order.
  auto* beginning = new TrackedView{record.label, hosts.standard.documents};
  g_signal_connect_data(record.view, "user-message-received", G_CALLBACK(on_document_message), beginning,
                        +[](gpointer data, GClosure*) { delete static_cast<TrackedView*>(data); },
                        GConnectFlags{});
  // The list is shared with the hosts and outlives every window, so a plain pointer is enough.
  g_signal_connect(record.window, "destroy", G_CALLBACK(+[](GtkWidget* window, gpointer list) {
                     static_cast<GtkWindowList*>(list)->remove_if(
                         [gone = GTK_WINDOW(window)](const GtkWindowRecord& r) { return r.window == gone; });
                   }),
                   hosts.windows.get());
  auto* closing = new TrackedView{record.label, hosts.standard.documents};
  g_signal_connect_data(record.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                          const auto& gone = *static_cast<TrackedView*>(data);
                          gone.documents->document_gone(gone.label);
                        }),
                        closing, +[](gpointer data, GClosure*) { delete static_cast<TrackedView*>(data); },
                        GConnectFlags{});
  hosts.windows->add(std::move(record));
}

}  // namespace velmora
