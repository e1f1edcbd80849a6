// The stream keeper's transport on WebKitGTK: a user script in the station's documents, whose
// reports the web process extension sends as user messages with the sending document's facts from
// the engine (see web_extension/keeper_post.cpp); the keeper desk says when each is answered.
// Reports from any document but the station's own are refused before the desk sees them.
//
// https://webkitgtk.org/reference/webkit2gtk/stable/signal.WebView.user-message-received.html
// https://webkitgtk.org/reference/webkit2gtk/stable/method.UserMessage.send_reply.html
#include "shell/gtk/stream_keeper_host.hpp"

#include "keeper/keeper_desk.hpp"
#include "bridge/acl/station_document.hpp"
#include "keeper/stream_keeper_script.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/keeper_transport_js.hpp"
#include "shell/gtk/keeper_user_message.hpp"
#include "shell/gtk/system_wake_watch.hpp"
#include "velmora/station.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

// Answers a report: the reply settles the keeper's promise in the document that sent it.
void answer(WebKitUserMessage* message, bool ok) {
  webkit_user_message_send_reply(message,
                                 webkit_user_message_new(kKeeperMessageName, g_variant_new("(b)", ok ? TRUE : FALSE)));
}

struct KeptStreams {
  guint timer = 0;
  std::mt19937 random{std::random_device{}()};
  std::unique_ptr<KeeperDesk> desk;
};

std::vector<KeptStreams*>& kept_views() {
  static std::vector<KeptStreams*> views;
  return views;
}

KeeperDesk::Clock::time_point now() { return KeeperDesk::Clock::now(); }

gboolean on_timer(gpointer data) {
  auto& kept = *static_cast<KeptStreams*>(data);
  kept.timer = 0;
  kept.desk->on_timer(now());
  return G_SOURCE_REMOVE;
}

// The desk's one timer, on the window's own loop: the engine throttles a hidden page's timers, and
// a minimized window is the usual state of a program that plays music.
void arm_timer(KeptStreams& kept, std::optional<KeeperDesk::Clock::time_point> when) {
  if (kept.timer != 0) {
    g_source_remove(kept.timer);
    kept.timer = 0;
  }
  if (!when) return;
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*when - now());
  kept.timer = g_timeout_add(static_cast<guint>(std::max<std::int64_t>(wait.count(), 0)), on_timer, &kept);
}

void on_wake(SystemWake wake) {
  for (KeptStreams* kept : kept_views()) kept->desk->woke(wake, now());
}

gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (std::string_view(webkit_user_message_get_name(message)) != kKeeperMessageName) return FALSE;
  auto& kept = *static_cast<KeptStreams*>(data);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kKeeperMessageType))) {
    answer(message, false);
    return TRUE;
  }
  const char* document = nullptr;
  const char* origin = nullptr;
  GVariantIter* around = nullptr;
  const char* text = nullptr;
  g_variant_get(parameters, "(&s&sas&s)", &document, &origin, &around, &text);
  std::vector<std::string> enclosing;
  for (const char* each = nullptr; g_variant_iter_next(around, "&s", &each);) enclosing.emplace_back(each);
  g_variant_iter_free(around);
  // Only the station's own documents keep its streams: another site's frame gets no say in when
  // they are tried, nor a line in the log, nor a slot.
  if (!is_station_document({origin, &enclosing}, kStationUrl)) {
    answer(message, false);
    return TRUE;
  }
  auto held = std::shared_ptr<WebKitUserMessage>(WEBKIT_USER_MESSAGE(g_object_ref(message)), g_object_unref);
  kept.desk->take(text, document, [held](bool ok) { answer(held.get(), ok); }, now());
  return TRUE;
}

// A new document, and new frames with it: what the ones before still waited for is gone with them.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& kept = *static_cast<KeptStreams*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) {
    return;
  }
  kept.desk->page_replaced(now());
}

// With the view; replies still held are released unsettled.
void forget(gpointer data) {
  auto* kept = static_cast<KeptStreams*>(data);
  auto& views = kept_views();
  views.erase(std::remove(views.begin(), views.end(), kept), views.end());
  if (kept->timer != 0) {
    g_source_remove(kept->timer);
    kept->timer = 0;
  }
  delete kept;
}

}  // namespace

void keep_streams_playing(WebKitWebView* view) {
  const std::string_view station_url = kStationUrl;
  if (station_origin(station_url).empty()) {
    return;
  }
  static const bool watching = (watch_system_wakes(on_wake), true);
  (void)watching;

  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  // The engine matches a host whatever its port; the script itself checks the exact origin.
  const std::string pattern = station_address_pattern(station_url);
  const char* allowed[] = {pattern.c_str(), nullptr};
  const std::string source = stream_keeper_script(station_url, embedded::keeper_transport_js);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  auto* kept = new KeptStreams;
  kept->desk = std::make_unique<KeeperDesk>(KeeperDeskOutlets{
      [kept](std::optional<KeeperDesk::Clock::time_point> when) { arm_timer(*kept, when); },
      [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); },
      [kept] { return std::uniform_real_distribution<double>(0.0, 1.0)(kept->random); },
  });
  kept_views().push_back(kept);
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_message), kept);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), kept);
  g_object_set_data_full(G_OBJECT(view), "velmora-kept-streams", kept, forget);
}

}  // namespace velmora
