// The web process extension: the page side of the call channel, in every frame of every page.
//
// Why this design. Page calls must travel at the engine's own message speed, and the host must
// still know, from the engine and not from the page, which frame of which document sent each
// call. The engine's script message handlers are as fast but do not say which frame posted; the
// custom-scheme fetch said so through its Origin header but costs a network request per call.
// This extension runs inside the web process, where each frame's document, origin and script
// context are at hand: it gives each document's bridge a native post function, notes the
// document's origin as the engine reports it, and sends each call to the view as a user message
// whose reply settles the call in that same document.
//
// The bridge script runs here, when the engine sets up a document's script world
// ("window-object-cleared"), before any script of the page: in the top frame and in every
// frame, including about:blank frames that never load anything. The post function reaches
// nothing but the bridge's closure, so a page can send only through the bridge, which always
// carries the run's key; the view checks the key anyway, before it reads anything else.
//
// Each document gets a name, unique for the run, that travels with its calls; the view learns of
// each document as it begins, before any of its calls, and hands events to a document by its name,
// so nothing a document asked for is charged or delivered to the one that follows it.
//
// The extension also names our desktop entry for the engine's media player (media_player_entry).
//
// https://webkitgtk.org/reference/webkit2gtk-web-extension/stable/class.WebExtension.html
// https://webkitgtk.org/reference/webkit2gtk-web-extension/stable/signal.ScriptWorld.window-object-cleared.html
#include "bridge/transport/call_limits.hpp"
#include "shell/gtk/call_message.hpp"
#include "shell/gtk/web_extension/keeper_post.hpp"
#include "shell/gtk/web_extension/media_player_entry.hpp"

#include <webkit2/webkit-web-extension.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace velmora {
namespace {

WebKitWebExtension* extension = nullptr;
std::string* bridge_script = nullptr;
std::string* deliver_event_body = nullptr;
// On a frame: the name of the document it shows now.
constexpr char kDocumentNameKey[] = "velmora-document";
// The top-level document's origin, kept on its page: a frame's call is judged by it as well.
constexpr char kTopOriginKey[] = "velmora-top-origin";

// A script world of our own, which no page can reach: the facts about a caller are read from its
// window, never from the page's. The page's window need not be fresh when a document begins: a
// frame's first, empty document can be written by the frame's maker (its properties, its
// prototypes), and the engine may keep that window for the document that loads next.
// https://webkitgtk.org/reference/webkit2gtk-web-extension/stable/ctor.ScriptWorld.new_with_name.html
WebKitScriptWorld* facts_world = nullptr;

// One document's end of the channel. The origin is read when the engine sets up the document's
// script world, from the facts world; it stays the origin of this document whatever the frame
// shows later.
struct DocumentCaller {
  guint64 page_id = 0;
  GWeakRef frame;
  std::string origin;
  std::string name;
  // The origins of the documents around this one, nearest first, read with its origin: a frame's
  // place in the frame tree is fixed for its document's life (a frame moved elsewhere in the page
  // loads a new document).
  std::vector<std::string> enclosing;
};

// The documents whose bridge still lives, by name, for the events the view hands to one of them.
std::map<std::string, DocumentCaller*, std::less<>>* callers_by_name = nullptr;

void forget_caller(gpointer data) {
  auto* caller = static_cast<DocumentCaller*>(data);
  callers_by_name->erase(caller->name);
  g_weak_ref_clear(&caller->frame);
  delete caller;
}

// The frames whose removal the view hears of, with the document each shows now and its page.
struct WatchedFrame {
  guint64 page_id = 0;
  std::string shown;
};
std::map<WebKitFrame*, WatchedFrame>* watched_frames = nullptr;

// The engine lets a frame's object go when the frame leaves its page: the document it showed is
// gone, and its slot on the view's side with it.
void on_frame_gone(gpointer, GObject* where_the_frame_was) {
  const auto found = watched_frames->find(reinterpret_cast<WebKitFrame*>(where_the_frame_was));
  if (found == watched_frames->end()) return;
  if (WebKitWebPage* page = webkit_web_extension_get_page(extension, found->second.page_id)) {
    webkit_web_page_send_message_to_view(
        page, webkit_user_message_new(kDocumentEndedMessageName, g_variant_new(kDocumentEndedMessageType, found->second.shown.c_str())),
        nullptr, nullptr, nullptr);
  }
  watched_frames->erase(found);
}

// This process's id keeps names apart from those of the view's other web processes (a new one
// after a fault, or one for another site).
std::string next_document_name() {
  static std::uint64_t documents = 0;
  return std::to_string(getpid()) + "." + std::to_string(++documents);
}

std::string text_of(JSCValue* value) {
  char* text = jsc_value_to_string(value);
  std::string copy = text != nullptr ? text : "";
  g_free(text);
  return copy;
}

// Only values the bridge itself passes are taken: a conversion could run a page's own code.
std::string text_argument(JSCValue* value, const char* what) {
  if (!jsc_value_is_string(value)) throw std::invalid_argument(std::string(what) + " is not text");
  return text_of(value);
}

std::uint32_t reply_id(JSCValue* value) {
  if (!jsc_value_is_number(value)) throw std::invalid_argument("a reply identifier is not a number");
  const double number = jsc_value_to_double(value);
  if (!(number >= 1 && number <= 4294967295.0) || std::floor(number) != number) {
    throw std::invalid_argument("a reply identifier is not an unsigned 32-bit number");
  }
  return static_cast<std::uint32_t>(number);
}

// JSON text leaves as the engine's own UTF-8 copy and raw bytes as one copy; the message takes
// either without copying again. Arguments above the limit never leave this process.
GVariant* payload_of(JSCValue* payload, std::string_view cmd, bool& bytes) {
  bytes = jsc_value_is_typed_array(payload) != FALSE;
  if (bytes) {
    gsize size = jsc_value_typed_array_get_size(payload);
    if (size > kMaxCallBytesPayload) {
      throw std::length_error(call_part_over_limit_text(cmd, "arguments", size, kMaxCallBytesPayload));
    }
    gsize length = 0;
    const gpointer data = jsc_value_typed_array_get_data(payload, &length);
    gpointer copy = size > 0 ? g_memdup2(data, size) : nullptr;
    return g_variant_new_from_data(G_VARIANT_TYPE_BYTESTRING, copy, size, TRUE, g_free, copy);
  }
  if (!jsc_value_is_string(payload)) {
    throw std::invalid_argument("the arguments are neither JSON text nor bytes");
  }
  char* text = jsc_value_to_string(payload);
  const std::size_t size = std::char_traits<char>::length(text);
  if (size > kMaxCallPayloadBytes) {
    g_free(text);
    throw std::length_error(call_part_over_limit_text(cmd, "arguments", size));
  }
  return g_variant_new_from_data(G_VARIANT_TYPE_BYTESTRING, text, size, TRUE, g_free, text);
}

GVariant* enclosing_variant(const std::vector<std::string>& origins) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE_STRING_ARRAY);
  for (const std::string& origin : origins) {
    g_variant_builder_add(&list, "s", g_utf8_validate(origin.c_str(), -1, nullptr) ? origin.c_str() : "null");
  }
  return g_variant_builder_end(&list);
}

void answer_page(JSCValue* on_reply, int kind, JSCValue* body) {
  JSCValue* result = jsc_value_function_call(on_reply, G_TYPE_INT, kind, JSC_TYPE_VALUE, body, G_TYPE_NONE);
  g_clear_object(&result);
  jsc_context_clear_exception(jsc_value_get_context(on_reply));
}

// The view's reply, handed to the calling document's bridge: (kind, body), or (-1) for a call
// the view dropped or could not take.
void on_reply_arrived(GObject* page, GAsyncResult* result, gpointer data) {
  auto* on_reply = static_cast<JSCValue*>(data);
  try {
    GError* error = nullptr;
    WebKitUserMessage* reply =
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &error);
    JSCContext* context = jsc_value_get_context(on_reply);
    GVariant* parameters = reply != nullptr ? webkit_user_message_get_parameters(reply) : nullptr;
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kReplyMessageType))) {
      JSCValue* nothing = jsc_value_new_undefined(context);
      answer_page(on_reply, -1, nothing);
      g_object_unref(nothing);
    } else {
      guint8 kind = 0;
      GVariant* body_variant = nullptr;
      g_variant_get(parameters, "(y@ay)", &kind, &body_variant);
      gsize size = 0;
      const auto* data_bytes = static_cast<const guint8*>(g_variant_get_fixed_array(body_variant, &size, 1));
      JSCValue* body = nullptr;
      if (kind == 2) {
        // Memory the engine allocates itself: an array buffer over memory of ours would make the
        // engine turn off its primitive gigacage, which this process forbids (a fatal abort).
        JSCValue* bytes = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size);
        if (size > 0) {
          std::memcpy(jsc_value_typed_array_get_data(bytes, nullptr), data_bytes, size);
        }
        body = jsc_value_typed_array_get_buffer(bytes);
        g_object_unref(bytes);
      } else {
        GBytes* text = g_variant_get_data_as_bytes(body_variant);
        body = jsc_value_new_string_from_bytes(context, text);
        g_bytes_unref(text);
      }
      answer_page(on_reply, kind, body);
      g_clear_object(&body);
      g_variant_unref(body_variant);
    }
    g_clear_error(&error);
    g_clear_object(&reply);
  } catch (...) {
    // Nothing may unwind into the engine; the call then stays unsettled.
  }
  g_object_unref(on_reply);
}

// Whether the frame's window has the engine's transient user activation now (a listener's click or
// key a moment ago), read through the facts world's own navigator: a page can redefine its own
// navigator.userActivation, not this one. An engine without the property says no.
// (The HTML standard, "The UserActivation interface".)
bool has_transient_activation(WebKitFrame* frame) {
  JSCContext* facts = webkit_frame_get_js_context_for_script_world(frame, facts_world);
  JSCValue* active = jsc_context_evaluate(facts, "!!(navigator.userActivation && navigator.userActivation.isActive)", -1);
  const bool activated = jsc_value_is_boolean(active) && jsc_value_to_boolean(active);
  g_clear_object(&active);
  jsc_context_clear_exception(facts);
  g_object_unref(facts);
  return activated;
}

// post(key, cmd, callback, error, options, payload, onReply), called by the bridge script only.
void post(GPtrArray* arguments, gpointer data) {
  auto* caller = static_cast<DocumentCaller*>(data);
  JSCContext* context = jsc_context_get_current();
  try {
    if (arguments->len != 7) throw std::invalid_argument("post takes seven arguments");
    auto* argument = reinterpret_cast<JSCValue**>(arguments->pdata);
    if (!jsc_value_is_function(argument[6])) throw std::invalid_argument("no reply function");
    WebKitWebPage* page = webkit_web_extension_get_page(extension, caller->page_id);
    auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&caller->frame));
    if (page == nullptr || frame == nullptr) {
      g_clear_object(&frame);
      return;  // the document's page or frame is gone: nobody is left to answer
    }
    const char* url = webkit_frame_get_uri(frame);
    const std::string address = url != nullptr ? url : "";
    const bool activated = has_transient_activation(frame);
    g_object_unref(frame);
    // The page this frame sits in, as the engine reported it when its document was set up.
    const auto* top_origin = static_cast<const char*>(g_object_get_data(G_OBJECT(page), kTopOriginKey));
    const char* top_url = webkit_web_page_get_uri(page);

    // Everything that can refuse the call first, so that no half-built message is left behind.
    const std::string key = text_argument(argument[0], "the invoke key");
    if (!jsc_value_is_string(argument[1])) throw std::invalid_argument("the command name is not text");
    // The limits are the host's own, checked here too so that an oversized call is never copied
    // into a message, and refused with the host's text (the bridge rejects with what post throws).
    const std::unique_ptr<GBytes, decltype(&g_bytes_unref)> cmd(jsc_value_to_string_as_bytes(argument[1]), g_bytes_unref);
    gsize cmd_size = 0;
    const auto* cmd_data = static_cast<const char*>(g_bytes_get_data(cmd.get(), &cmd_size));
    if (cmd_size > kMaxCommandNameBytes) throw std::length_error(command_name_over_limit_text(cmd_size));
    const std::string cmd_text(cmd_data != nullptr ? cmd_data : "", cmd_size);
    const std::uint32_t callback = reply_id(argument[2]);
    const std::uint32_t error = reply_id(argument[3]);
    const bool has_options = jsc_value_is_string(argument[4]) != FALSE;
    const std::string options = has_options ? text_of(argument[4]) : std::string();
    if (options.size() > kMaxCallPayloadBytes) {
      throw std::length_error(call_part_over_limit_text(cmd_text, "options", options.size()));
    }
    bool bytes = false;
    GVariant* payload = payload_of(argument[5], cmd_text, bytes);
    GVariant* children[] = {
        g_variant_new_string(key.c_str()),
        g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, cmd.get(), TRUE),
        g_variant_new_string(caller->origin.c_str()),
        g_variant_new_string(address.c_str()),
        g_variant_new_string(top_origin != nullptr ? top_origin : "null"),
        g_variant_new_string(top_url != nullptr ? top_url : ""),
        g_variant_new_uint32(callback),
        g_variant_new_uint32(error),
        g_variant_new_maybe(G_VARIANT_TYPE_STRING, has_options ? g_variant_new_string(options.c_str()) : nullptr),
        g_variant_new_boolean(bytes ? TRUE : FALSE),
        payload,
        g_variant_new_string(caller->name.c_str()),
        enclosing_variant(caller->enclosing),
        g_variant_new_boolean(activated ? TRUE : FALSE),
    };
    WebKitUserMessage* message =
        webkit_user_message_new(kCallMessageName, g_variant_new_tuple(children, G_N_ELEMENTS(children)));
    webkit_web_page_send_message_to_view(page, message, nullptr, on_reply_arrived,
                                         g_object_ref(argument[6]));
  } catch (const std::exception& failure) {
    jsc_context_throw(context, failure.what());
  } catch (...) {
    jsc_context_throw(context, "the call could not be sent");
  }
}

// The engine's list of the origins of the frames around this document (Location.ancestorOrigins,
// nearest first, the top-level document's last), read through the facts world's own Location and
// DOMStringList. A frame is never taken for a top-level document: a frame whose list cannot be
// read, or reads empty, sits in an unknown place.
std::vector<std::string> enclosing_origins(JSCValue* global, bool top_level) {
  const std::vector<std::string> opaque{"null"};
  JSCValue* location = jsc_value_object_get_property(global, "location");
  JSCValue* list = jsc_value_is_object(location) ? jsc_value_object_get_property(location, "ancestorOrigins") : nullptr;
  JSCValue* length = list != nullptr && jsc_value_is_object(list) ? jsc_value_object_get_property(list, "length") : nullptr;
  std::vector<std::string> origins;
  bool readable = length != nullptr && jsc_value_is_number(length);
  const double count = readable ? jsc_value_to_double(length) : 0;
  readable = readable && count >= 0 && count <= kMaxEnclosingDocuments;
  for (unsigned i = 0; readable && i < static_cast<unsigned>(count); ++i) {
    JSCValue* item = jsc_value_object_get_property_at_index(list, i);
    readable = jsc_value_is_string(item);
    if (readable) origins.push_back(text_of(item));
    readable = readable && origins.back().size() <= kMaxEnclosingOriginBytes;
    g_object_unref(item);
  }
  for (JSCValue* value : {length, list, location}) {
    if (value != nullptr) g_object_unref(value);
  }
  readable = readable && origins.empty() == top_level;
  return readable ? origins : opaque;
}

std::string origin_of(JSCValue* global) {
  JSCValue* origin = jsc_value_object_get_property(global, "origin");
  std::string text = jsc_value_is_string(origin) ? text_of(origin) : "null";
  g_object_unref(origin);
  return text;
}

gboolean transport_ready() { return TRUE; }

// One document's listener input, told to the view for the hand-over rule.
struct ActivatedDocument {
  guint64 page_id = 0;
  std::string origin;
};

void tell_view_of_activation(gpointer data) {
  const auto* document = static_cast<const ActivatedDocument*>(data);
  if (WebKitWebPage* page = webkit_web_extension_get_page(extension, document->page_id)) {
    webkit_web_page_send_message_to_view(
        page, webkit_user_message_new(kActivationMessageName, g_variant_new(kActivationMessageType, document->origin.c_str())),
        nullptr, nullptr, nullptr);
  }
}

// The listener's clicks and keys on this document, as the engine's activation-triggering input
// events, heard in the facts world: its listener is the first on the window's capture path, where
// nothing of the page can stop the event before it, and isTrusted there is the engine's.
// (The HTML standard, "activation triggering input event".)
constexpr char kWatchActivations[] = R"((function (acted) {
  const heard = function (event) {
    if (event.isTrusted && !(event.type === "keydown" && event.key === "Escape")) acted();
  };
  for (const type of ["mousedown", "keydown", "touchend"]) addEventListener(type, heard, true);
}))";

void watch_activations(JSCContext* facts, guint64 page_id, const std::string& origin) {
  JSCValue* watch = jsc_context_evaluate(facts, kWatchActivations, -1);
  JSCValue* acted = jsc_value_new_function(
      facts, "acted", G_CALLBACK(tell_view_of_activation),
      new ActivatedDocument{page_id, g_utf8_validate(origin.c_str(), -1, nullptr) ? origin : "null"},
      +[](gpointer data) { delete static_cast<ActivatedDocument*>(data); }, G_TYPE_NONE, 0);
  if (jsc_value_is_function(watch)) {
    JSCValue* result = jsc_value_function_call(watch, JSC_TYPE_VALUE, acted, G_TYPE_NONE);
    g_clear_object(&result);
  }
  g_clear_object(&acted);
  g_clear_object(&watch);
  jsc_context_clear_exception(facts);
}

void give_document_its_bridge(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  try {
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCContext* facts = webkit_frame_get_js_context_for_script_world(frame, facts_world);
    JSCValue* facts_global = jsc_context_get_global_object(facts);
    const bool top_level = webkit_frame_is_main_frame(frame) != FALSE;

    auto* caller = new DocumentCaller;
    caller->page_id = webkit_web_page_get_id(page);
    g_weak_ref_init(&caller->frame, frame);
    caller->origin = origin_of(facts_global);
    caller->name = next_document_name();
    caller->enclosing = enclosing_origins(facts_global, top_level);
    g_object_unref(facts_global);
    watch_activations(facts, caller->page_id, caller->origin);
    jsc_context_clear_exception(facts);
    g_object_unref(facts);
    if (top_level) {
      g_object_set_data_full(G_OBJECT(page), kTopOriginKey, g_strdup(caller->origin.c_str()), g_free);
    }
    const auto* before = static_cast<const char*>(g_object_get_data(G_OBJECT(frame), kDocumentNameKey));
    const std::string replaced = before != nullptr ? before : "";
    g_object_set_data_full(G_OBJECT(frame), kDocumentNameKey, g_strdup(caller->name.c_str()), g_free);
    (*callers_by_name)[caller->name] = caller;
    // The stream keeper's reports travel as calls do, with the same facts of the document.
    offer_keeper_post(context, page, caller->name, caller->origin, caller->enclosing);
    std::string place = g_utf8_validate(caller->origin.c_str(), -1, nullptr) ? caller->origin : "null";
    for (const std::string& around : caller->enclosing) {
      place += ' ';
      place += g_utf8_validate(around.c_str(), -1, nullptr) ? around : "null";
    }
    if (!top_level) {
      const auto [watched, first] = watched_frames->try_emplace(frame, WatchedFrame{caller->page_id, {}});
      if (first) g_object_weak_ref(G_OBJECT(frame), on_frame_gone, nullptr);
      watched->second.shown = caller->name;
    }
    webkit_web_page_send_message_to_view(
        page,
        webkit_user_message_new(kDocumentMessageName, g_variant_new(kDocumentMessageType, caller->name.c_str(),
                                                                    top_level ? TRUE : FALSE, replaced.c_str(),
                                                                    place.c_str())),
        nullptr, nullptr, nullptr);

    JSCValue* transport = jsc_value_new_object(context, nullptr, nullptr);
    JSCValue* post_function = jsc_value_new_function_variadic(
        context, "post", G_CALLBACK(post), caller, forget_caller, G_TYPE_NONE);
    JSCValue* ready_function = jsc_value_new_function(
        context, "ready", G_CALLBACK(transport_ready), nullptr, nullptr, G_TYPE_BOOLEAN, 0);
    jsc_value_object_set_property(transport, "post", post_function);
    jsc_value_object_set_property(transport, "ready", ready_function);

    JSCValue* bridge = jsc_context_evaluate_with_source_uri(
        context, bridge_script->data(), static_cast<gssize>(bridge_script->size()),
        "velmora://bridge.js", 1);
    if (jsc_value_is_function(bridge)) {
      JSCValue* result = jsc_value_function_call(bridge, JSC_TYPE_VALUE, transport, G_TYPE_NONE);
      g_clear_object(&result);
    }
    if (JSCException* failure = jsc_context_get_exception(context)) {
      g_warning("velmora: the bridge failed to start: %s", jsc_exception_get_message(failure));
      jsc_context_clear_exception(context);
    }
    for (JSCValue* value : {bridge, ready_function, post_function, transport}) {
      g_clear_object(&value);
    }
    g_object_unref(context);
  } catch (...) {
    // Nothing may unwind into the engine; this document then has no bridge.
  }
}

// An event for one document: handed to its main world's dispatcher, as a value, only while its
// frame still shows it; for a document that is gone it is dropped.
void deliver_event(GVariant* parameters) {
  const char* name = nullptr;
  const char* message = nullptr;
  g_variant_get(parameters, "(&s&s)", &name, &message);
  const auto found = callers_by_name->find(std::string_view(name));
  if (found == callers_by_name->end()) return;
  auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&found->second->frame));
  if (frame == nullptr) return;
  const auto* shown = static_cast<const char*>(g_object_get_data(G_OBJECT(frame), kDocumentNameKey));
  if (shown != nullptr && std::string_view(shown) == name) {
    JSCContext* context = webkit_frame_get_js_context(frame);
    const std::string source = "(function (message) {\n" + *deliver_event_body + "\n})";
    JSCValue* function = jsc_context_evaluate_with_source_uri(context, source.data(), static_cast<gssize>(source.size()),
                                                              "velmora://deliver-event.js", 1);
    if (jsc_value_is_function(function)) {
      JSCValue* result = jsc_value_function_call(function, G_TYPE_STRING, message, G_TYPE_NONE);
      g_clear_object(&result);
    }
    g_clear_object(&function);
    jsc_context_clear_exception(context);
    g_object_unref(context);
  }
  g_object_unref(frame);
}

gboolean on_message_from_view(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
  if (std::string_view(webkit_user_message_get_name(message)) != kEventMessageName) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  try {
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE(kEventMessageType))) {
      deliver_event(parameters);
    }
  } catch (...) {
    // Nothing may unwind into the engine; the event is lost.
  }
  // The view counts the bytes of events still on their way until this answer.
  webkit_user_message_send_reply(message, webkit_user_message_new(kEventMessageName, nullptr));
  return TRUE;
}

void listen_to_view(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message_from_view), nullptr);
}

}  // namespace
}  // namespace velmora

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* data) {
  auto* user_data = const_cast<GVariant*>(data);
  if (user_data == nullptr || !g_variant_is_of_type(user_data, G_VARIANT_TYPE(velmora::kExtensionDataType))) {
    g_warning("velmora: the web process extension got no bridge script; pages get no bridge");
    return;
  }
  const char* script = nullptr;
  const char* desktop_entry = nullptr;
  const char* deliver_event = nullptr;
  g_variant_get(user_data, "(&s&s&s)", &script, &desktop_entry, &deliver_event);
  velmora::extension = extension;
  velmora::bridge_script = new std::string(script);
  velmora::deliver_event_body = new std::string(deliver_event);
  velmora::callers_by_name = new std::map<std::string, velmora::DocumentCaller*, std::less<>>();
  velmora::watched_frames = new std::map<WebKitFrame*, velmora::WatchedFrame>();
  velmora::facts_world = webkit_script_world_new_with_name("velmora-caller-facts");
  g_signal_connect(extension, "page-created", G_CALLBACK(velmora::listen_to_view), nullptr);
  velmora::report_media_player_desktop_entry(desktop_entry);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(velmora::give_document_its_bridge), nullptr);
}
