// Delivering an event by calling a function in the page, with the event passed as a value.
#include "shell/gtk/gtk_event_sink.hpp"

#include "shell/gtk/page_function.hpp"
#include "shell/modules/event/deliver_event_js.hpp"

namespace velmora {

void GtkEventSink::deliver(std::string_view webview_label, std::string_view message) {
  const GtkWindowRecord* record = windows_->find(webview_label);
  if (record == nullptr || record->view == nullptr) return;
  // The router writes valid UTF-8, which a GVariant string requires. Main world: the page's own
  // scripts defined the handlers there.
  call_page_function(record->view, embedded::deliver_event_js, message, "velmora-event");
}

}  // namespace velmora
