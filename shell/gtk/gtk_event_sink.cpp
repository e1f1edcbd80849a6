// Delivering an event by calling a function in the page, with the event passed as a value.
// https://webkitgtk.org/reference/webkit2gtk/stable/method.WebView.call_async_javascript_function.html
#include "shell/gtk/gtk_event_sink.hpp"

#include "shell/gtk/call_message.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/modules/event/deliver_event_js.hpp"

#include <string>

namespace velmora {
namespace {

// A page that navigated away or threw has nobody to tell; the result is only collected.
void finished(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
    g_object_unref(value);
  }
  if (error != nullptr) g_error_free(error);
}

}  // namespace

void GtkEventSink::deliver(std::string_view webview_label, std::string_view message) {
  const GtkWindowRecord* record = windows_->find(webview_label);
  if (record == nullptr || record->view == nullptr) return;
  const std::string text(message);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  // The router writes valid UTF-8, which a GVariant string requires.
  g_variant_dict_insert_value(&arguments, "message", g_variant_new_string(text.c_str()));
  // Main world (no world name): the page's own scripts defined the handlers there.
  webkit_web_view_call_async_javascript_function(
      record->view, embedded::deliver_event_js.data(), static_cast<gssize>(embedded::deliver_event_js.size()),
      g_variant_dict_end(&arguments), nullptr, "velmora-event", nullptr, finished, nullptr);
}

void GtkEventSink::deliver_to(const DocumentId& document, std::string_view message) {
  // Every call through the extension names its document; one without a name can only be the web
  // view's top-level document, reached as deliver() reaches it.
  if (document.name.starts_with('#')) return deliver(document.webview_label, message);
  const GtkWindowRecord* record = windows_->find(document.webview_label);
  if (record == nullptr || record->view == nullptr) return;
  const std::string text(message);
  // https://webkitgtk.org/reference/webkit2gtk/stable/method.WebView.send_message_to_page.html
  webkit_web_view_send_message_to_page(
      record->view,
      webkit_user_message_new(kEventMessageName, g_variant_new(kEventMessageType, document.name.c_str(), text.c_str())),
      nullptr, nullptr, nullptr);
}

}  // namespace velmora
