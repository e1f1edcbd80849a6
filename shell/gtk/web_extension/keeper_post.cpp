// The stream keeper's reports leave the web process as user messages, the way calls do: the view
// learns from the engine, not from the page, which document sent each one, and a report too long
// to be the keeper's is refused here, measured before anything of it is copied.
//
// https://webkitgtk.org/reference/webkit2gtk-web-extension/stable/method.WebPage.send_message_to_view.html
#include "shell/gtk/web_extension/keeper_post.hpp"

#include "keeper/keeper_message.hpp"
#include "shell/gtk/keeper_user_message.hpp"

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

namespace velmora {
namespace {

struct KeeperSender {
  GWeakRef page;
  std::string name;
  std::string origin;
  std::vector<std::string> enclosing;
};

void forget_sender(gpointer data) {
  auto* sender = static_cast<KeeperSender*>(data);
  g_weak_ref_clear(&sender->page);
  delete sender;
}

// A string's length in UTF-16 units, which the engine keeps with the string: nothing is copied. A
// page cannot change what `length` of a primitive string reads.
double length_of(JSCContext* context, JSCValue* text) {
  constexpr char kLength[] = "(function (text) { return text.length; })";
  JSCValue* measure = jsc_context_evaluate(context, kLength, -1);
  JSCValue* length = jsc_value_is_function(measure)
                         ? jsc_value_function_call(measure, JSC_TYPE_VALUE, text, G_TYPE_NONE)
                         : nullptr;
  const double units = length != nullptr && jsc_value_is_number(length) ? jsc_value_to_double(length) : -1;
  g_clear_object(&length);
  g_clear_object(&measure);
  return units;
}

void answer_keeper(JSCValue* on_answer, bool ok) {
  JSCValue* result = jsc_value_function_call(on_answer, G_TYPE_BOOLEAN, ok ? TRUE : FALSE, G_TYPE_NONE);
  g_clear_object(&result);
  jsc_context_clear_exception(jsc_value_get_context(on_answer));
}

void on_answered(GObject* page, GAsyncResult* result, gpointer data) {
  auto* on_answer = static_cast<JSCValue*>(data);
  try {
    GError* error = nullptr;
    WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &error);
    GVariant* parameters = reply != nullptr ? webkit_user_message_get_parameters(reply) : nullptr;
    gboolean ok = FALSE;
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE(kKeeperAnswerType))) {
      g_variant_get(parameters, "(b)", &ok);
    }
    answer_keeper(on_answer, ok != FALSE);
    g_clear_error(&error);
    g_clear_object(&reply);
  } catch (...) {
    // Nothing may unwind into the engine; the report then stays unanswered.
  }
  g_object_unref(on_answer);
}

// post(text, onAnswer): the keeper's transport calls it, and so may any script of a page that
// finds it; the view judges the sender by the facts this side adds.
void post(GPtrArray* arguments, gpointer data) {
  auto* sender = static_cast<KeeperSender*>(data);
  JSCContext* context = jsc_context_get_current();
  try {
    if (arguments->len != 2) throw std::invalid_argument("post takes a report and an answer function");
    auto* argument = reinterpret_cast<JSCValue**>(arguments->pdata);
    if (!jsc_value_is_string(argument[0])) throw std::invalid_argument("the report is not text");
    if (!jsc_value_is_function(argument[1])) throw std::invalid_argument("no answer function");
    // A UTF-8 byte per UTF-16 unit at least: longer than this, it cannot be within the limit.
    const double units = length_of(context, argument[0]);
    if (!(units >= 0 && units <= static_cast<double>(kMaxKeeperMessageBytes))) {
      throw std::length_error("the report is too long to be the stream keeper's");
    }
    const std::unique_ptr<GBytes, decltype(&g_bytes_unref)> text(jsc_value_to_string_as_bytes(argument[0]),
                                                                  g_bytes_unref);
    if (g_bytes_get_size(text.get()) > kMaxKeeperMessageBytes) {
      throw std::length_error("the report is too long to be the stream keeper's");
    }
    auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(&sender->page));
    if (page == nullptr) return;  // nobody is left to answer
    GVariantBuilder enclosing;
    g_variant_builder_init(&enclosing, G_VARIANT_TYPE_STRING_ARRAY);
    for (const std::string& origin : sender->enclosing) {
      g_variant_builder_add(&enclosing, "s", g_utf8_validate(origin.c_str(), -1, nullptr) ? origin.c_str() : "null");
    }
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(text.get(), &size));
    const std::string report(bytes != nullptr ? bytes : "", size);
    GVariant* children[] = {
        g_variant_new_string(sender->name.c_str()),
        g_variant_new_string(g_utf8_validate(sender->origin.c_str(), -1, nullptr) ? sender->origin.c_str() : "null"),
        g_variant_builder_end(&enclosing),
        g_variant_new_string(g_utf8_validate(report.c_str(), -1, nullptr) ? report.c_str() : ""),
    };
    webkit_web_page_send_message_to_view(
        page, webkit_user_message_new(kKeeperMessageName, g_variant_new_tuple(children, G_N_ELEMENTS(children))),
        nullptr, on_answered, g_object_ref(argument[1]));
    g_object_unref(page);
  } catch (const std::exception& failure) {
    jsc_context_throw(context, failure.what());
  } catch (...) {
    jsc_context_throw(context, "the report could not be sent");
  }
}

}  // namespace

void offer_keeper_post(JSCContext* context, WebKitWebPage* page, std::string name, std::string origin,
                       std::vector<std::string> enclosing) {
  auto* sender = new KeeperSender{{}, std::move(name), std::move(origin), std::move(enclosing)};
  g_weak_ref_init(&sender->page, page);
  JSCValue* function =
      jsc_value_new_function_variadic(context, kKeeperPostName, G_CALLBACK(post), sender, forget_sender, G_TYPE_NONE);
  JSCValue* global = jsc_context_get_global_object(context);
  // Not enumerable, and removable: the keeper's transport takes it away at the document's start.
  jsc_value_object_define_property_data(global, kKeeperPostName, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
  g_object_unref(global);
  g_object_unref(function);
}

}  // namespace velmora
