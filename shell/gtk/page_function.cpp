// Calling one of our page functions with its argument passed as a value, never pasted into source.
// https://webkitgtk.org/reference/webkit2gtk/stable/method.WebView.call_async_javascript_function.html
#include "shell/gtk/page_function.hpp"

#include <memory>
#include <string>
#include <utility>

namespace velmora {
namespace {

void finished(GObject* view, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<std::function<void()>> then(static_cast<std::function<void()>*>(data));
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
    g_object_unref(value);
  }
  if (error != nullptr) g_error_free(error);
  if (then && *then) (*then)();
}

}  // namespace

void call_page_function(WebKitWebView* view, std::string_view body, std::string_view message,
                        const char* source_uri) {
  call_page_function(view, body, message, source_uri, {});
}

void call_page_function(WebKitWebView* view, std::string_view body, std::string_view message,
                        const char* source_uri, std::function<void()> then) {
  const std::string text(message);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert_value(&arguments, "message", g_variant_new_string(text.c_str()));
  // The engine takes the arguments without owning them ("transfer none"), so a floating
  // dictionary handed over as it is would never be freed: every delivery would keep its whole
  // text for the rest of the run. Ours to sink and to drop once the call has read it.
  GVariant* owned = g_variant_ref_sink(g_variant_dict_end(&arguments));
  webkit_web_view_call_async_javascript_function(view, body.data(), static_cast<gssize>(body.size()), owned,
                                                 nullptr, source_uri, nullptr, finished,
                                                 then ? new std::function<void()>(std::move(then)) : nullptr);
  g_variant_unref(owned);
}

}  // namespace velmora
