// The engine registers its media player for the desktop's media controls (the MPRIS interfaces)
// from this web process, on a session bus connection of its own, and answers the player's
// DesktopEntry property with an empty text whatever the program sets: the desktop then cannot
// tie the player to our launcher and icon. The connection is private to the engine, so the entry
// is filled in on the way out. Every D-Bus connection this process opens gets a message filter
// the moment it is set up; the filter notes the questions for that one property and puts our
// entry into their answers where the engine's is empty. Every other message passes untouched.
//
// https://docs.gtk.org/gio/method.DBusConnection.add_filter.html
// https://docs.gtk.org/gio/callback.DBusMessageFilterFunction.html
#include "shell/gtk/web_extension/media_player_entry.hpp"

#include <gio/gio.h>

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace velmora {
namespace {

constexpr char kPlayerPath[] = "/org/mpris/MediaPlayer2";
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char kDesktopEntry[] = "DesktopEntry";

// A question is answered at once; the bound only keeps a peer that sends many and never reads
// an answer from growing the list.
constexpr std::size_t kMaxPending = 64;

enum class Question { desktop_entry, all_properties };

struct PendingQuestion {
  GDBusConnection* connection;
  std::string asker;
  guint32 serial;
  Question question;
};

struct EntryFilter {
  std::string desktop_entry;
  std::mutex lock;  // filters run on GDBus's worker thread, one per connection
  std::deque<PendingQuestion> pending;
};

EntryFilter* entry_filter = nullptr;
gboolean (*glib_initable_init)(GInitable*, GCancellable*, GError**) = nullptr;

std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }

std::optional<Question> question_in(GDBusMessage* message) {
  if (g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
      g_strcmp0(g_dbus_message_get_path(message), kPlayerPath) != 0 ||
      g_strcmp0(g_dbus_message_get_interface(message), kPropertiesInterface) != 0) {
    return std::nullopt;
  }
  GVariant* body = g_dbus_message_get_body(message);
  const char* member = g_dbus_message_get_member(message);
  const char* interface = nullptr;
  if (g_strcmp0(member, "Get") == 0 && body != nullptr && g_variant_is_of_type(body, G_VARIANT_TYPE("(ss)"))) {
    const char* property = nullptr;
    g_variant_get(body, "(&s&s)", &interface, &property);
    if (g_strcmp0(interface, kPlayerInterface) == 0 && g_strcmp0(property, kDesktopEntry) == 0) {
      return Question::desktop_entry;
    }
  } else if (g_strcmp0(member, "GetAll") == 0 && body != nullptr &&
             g_variant_is_of_type(body, G_VARIANT_TYPE("(s)"))) {
    g_variant_get(body, "(&s)", &interface);
    if (g_strcmp0(interface, kPlayerInterface) == 0) return Question::all_properties;
  }
  return std::nullopt;
}

bool is_empty_text(GVariant* value) {
  return g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) && *g_variant_get_string(value, nullptr) == '\0';
}

// The answer's new body, or nothing when the engine's answer already names an entry (or is not
// the answer this question expects).
GVariant* answer_with_entry(GVariant* body, Question question, const std::string& entry) {
  if (body == nullptr) return nullptr;
  if (question == Question::desktop_entry) {
    if (!g_variant_is_of_type(body, G_VARIANT_TYPE("(v)"))) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(body, "(v)", &value);
    const bool empty = is_empty_text(value);
    g_variant_unref(value);
    return empty ? g_variant_new("(v)", g_variant_new_string(entry.c_str())) : nullptr;
  }
  if (!g_variant_is_of_type(body, G_VARIANT_TYPE("(a{sv})"))) return nullptr;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  bool filled = false;
  GVariantIter* iter = nullptr;
  g_variant_get(body, "(a{sv})", &iter);
  const char* name = nullptr;
  GVariant* value = nullptr;
  while (g_variant_iter_loop(iter, "{&sv}", &name, &value)) {
    if (g_strcmp0(name, kDesktopEntry) == 0 && is_empty_text(value)) {
      g_variant_builder_add(&properties, "{sv}", name, g_variant_new_string(entry.c_str()));
      filled = true;
    } else {
      g_variant_builder_add(&properties, "{sv}", name, value);
    }
  }
  g_variant_iter_free(iter);
  if (!filled) {
    g_variant_builder_clear(&properties);
    return nullptr;
  }
  return g_variant_new("(a{sv})", &properties);
}

void note_question(GDBusConnection* connection, GDBusMessage* message, Question question) {
  const std::lock_guard guard(entry_filter->lock);
  if (entry_filter->pending.size() == kMaxPending) entry_filter->pending.pop_front();
  entry_filter->pending.push_back(
      {connection, text_or_empty(g_dbus_message_get_sender(message)), g_dbus_message_get_serial(message), question});
}

std::optional<Question> take_question_answered_by(GDBusConnection* connection, GDBusMessage* answer) {
  const std::string asker = text_or_empty(g_dbus_message_get_destination(answer));
  const guint32 serial = g_dbus_message_get_reply_serial(answer);
  const std::lock_guard guard(entry_filter->lock);
  for (auto it = entry_filter->pending.begin(); it != entry_filter->pending.end(); ++it) {
    if (it->connection == connection && it->serial == serial && it->asker == asker) {
      const Question question = it->question;
      entry_filter->pending.erase(it);
      return question;
    }
  }
  return std::nullopt;
}

GDBusMessage* fill_in_desktop_entry(GDBusConnection* connection, GDBusMessage* message, gboolean incoming,
                                    gpointer) {
  try {
    if (incoming != FALSE) {
      if (const auto question = question_in(message)) note_question(connection, message, *question);
      return message;
    }
    const GDBusMessageType type = g_dbus_message_get_message_type(message);
    if (type != G_DBUS_MESSAGE_TYPE_METHOD_RETURN && type != G_DBUS_MESSAGE_TYPE_ERROR) return message;
    const auto question = take_question_answered_by(connection, message);
    if (!question || type == G_DBUS_MESSAGE_TYPE_ERROR) return message;
    GVariant* body = answer_with_entry(g_dbus_message_get_body(message), *question, entry_filter->desktop_entry);
    if (body == nullptr) return message;
    // A message on its way out is locked: the filter sends a changed copy in its place.
    GDBusMessage* copy = g_dbus_message_copy(message, nullptr);
    if (copy == nullptr) {
      g_variant_unref(g_variant_ref_sink(body));
      return message;
    }
    g_dbus_message_set_body(copy, body);
    g_object_unref(message);
    return copy;
  } catch (...) {
    return message;  // nothing may unwind into GDBus; the engine's own answer goes out
  }
}

// A connection's filter can be added only once it is set up, and before the engine can register
// anything on it: right at the end of its initialisation, which every way of opening a
// connection goes through.
gboolean init_and_add_filter(GInitable* initable, GCancellable* cancellable, GError** error) {
  if (glib_initable_init(initable, cancellable, error) == FALSE) return FALSE;
  g_dbus_connection_add_filter(G_DBUS_CONNECTION(initable), fill_in_desktop_entry, nullptr, nullptr);
  return TRUE;
}

}  // namespace

void report_media_player_desktop_entry(std::string desktop_entry) {
  if (entry_filter != nullptr || desktop_entry.empty()) return;
  entry_filter = new EntryFilter{std::move(desktop_entry), {}, {}};
  // The class stays referenced for the life of the process, so its interface table stays ours.
  auto* connection_class = static_cast<GTypeClass*>(g_type_class_ref(G_TYPE_DBUS_CONNECTION));
  auto* initable = static_cast<GInitableIface*>(g_type_interface_peek(connection_class, G_TYPE_INITABLE));
  if (initable == nullptr || initable->init == nullptr) return;
  glib_initable_init = initable->init;
  initable->init = init_and_add_filter;
}

}  // namespace velmora
