// Delivering an event by calling a function in the page, with the event passed as a value.
#include "shell/gtk/gtk_event_sink.hpp"

#include "shell/gtk/call_message.hpp"
#include "shell/gtk/page_function.hpp"
#include "modules/event/deliver_event_js.hpp"

#include <memory>
#include <string>
#include <utility>

namespace velmora {

void GtkEventSink::deliver(std::string_view webview_label, std::string_view message) {
  const GtkWindowRecord* record = windows_->find(webview_label);
  if (record == nullptr || record->view == nullptr) return;
  // The router writes valid UTF-8, which a GVariant string requires. Main world: the page's own
  // scripts defined the handlers there.
  call_page_function(record->view, embedded::deliver_event_js, message, "velmora-event");
}

void GtkEventSink::deliver_to(const DocumentId& document, std::string_view message) {
  deliver_counted(document, message, {});
}

void GtkEventSink::deliver_counted(const DocumentId& document, std::string_view message,
                                   std::function<void()> delivered) {
  const GtkWindowRecord* record = windows_->find(document.webview_label);
  if (record == nullptr || record->view == nullptr) {
    if (delivered) delivered();
    return;
  }
  // Every call through the extension names its document; one without a name can only be the web
  // view's top-level document.
  if (document.name.starts_with('#')) {
    call_page_function(record->view, embedded::deliver_event_js, message, "velmora-event", std::move(delivered));
    return;
  }
  const std::string text(message);
  // The extension answers once it has handed the event to the page or found the page gone; the
  // engine answers for it when the page's process ends first.
  // https://webkitgtk.org/reference/webkit2gtk/stable/method.WebView.send_message_to_page.html
  webkit_web_view_send_message_to_page(
      record->view,
      webkit_user_message_new(kEventMessageName, g_variant_new(kEventMessageType, document.name.c_str(), text.c_str())),
      nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<std::function<void()>> then(static_cast<std::function<void()>*>(data));
        GError* error = nullptr;
        WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
        g_clear_object(&reply);
        g_clear_error(&error);
        if (then && *then) (*then)();
      },
      delivered ? new std::function<void()>(std::move(delivered)) : nullptr);
}

}  // namespace velmora
