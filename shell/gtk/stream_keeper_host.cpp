// The stream keeper's transport on WebKitGTK: a user script in the station's documents, and a
// script message handler whose replies the keeper desk settles when it says so.
//
// https://webkitgtk.org/reference/webkit2gtk/stable/method.UserContentManager.register_script_message_handler_with_reply.html
// https://webkitgtk.org/reference/webkit2gtk/stable/signal.UserContentManager.script-message-with-reply-received.html
#include "shell/gtk/stream_keeper_host.hpp"

#include "shell/common/keeper_desk.hpp"
#include "shell/common/stream_keeper_script.hpp"
#include "shell/gtk/keeper_transport_js.hpp"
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
#include <vector>

namespace velmora {
namespace {

constexpr char kHandlerName[] = "velmoraStreamKeeper";

// A reply the host owes a document. The value that settles it is made in the message's own script
// context, which the value keeps alive; a reply left unsettled when the window goes is released.
class HeldReply {
 public:
  HeldReply(WebKitScriptMessageReply* reply, JSCValue* message)
      : reply_(webkit_script_message_reply_ref(reply)),
        answer_(jsc_value_new_boolean(jsc_value_get_context(message), TRUE)) {}
  HeldReply(const HeldReply&) = delete;
  HeldReply& operator=(const HeldReply&) = delete;
  ~HeldReply() { release(); }

  void settle(bool ok) {
    if (reply_ == nullptr) return;
    if (ok) {
      webkit_script_message_reply_return_value(reply_, answer_);
    } else {
      webkit_script_message_reply_return_error_message(reply_, "the host refused the report");
    }
    release();
  }

 private:
  void release() {
    if (reply_ == nullptr) return;
    webkit_script_message_reply_unref(reply_);
    g_object_unref(answer_);
    reply_ = nullptr;
  }

  WebKitScriptMessageReply* reply_;
  JSCValue* answer_;
};

struct KeptStreams {
  WebKitUserContentManager* content = nullptr;  // a reference of its own
  gulong message_handler = 0;
  guint timer = 0;
  // The view's top-level document: a count of its commits.
  std::uint64_t document = 1;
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

std::string json_of(JSCValue* value) {
  char* json = jsc_value_to_json(value, 0);
  std::string text = json != nullptr ? json : "";
  g_free(json);
  return text;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& kept = *static_cast<KeptStreams*>(data);
  auto held = std::make_shared<HeldReply>(reply, value);
  kept.desk->take(jsc_value_is_object(value) ? json_of(value) : std::string(), std::to_string(kept.document),
                  [held](bool ok) { held->settle(ok); }, now());
  return TRUE;
}

// A new document, and new frames with it: what the ones before still waited for is gone with them.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& kept = *static_cast<KeptStreams*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) {
    return;
  }
  ++kept.document;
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
  g_signal_handler_disconnect(kept->content, kept->message_handler);
  g_clear_object(&kept->content);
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
  kept->content = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content));
  kept_views().push_back(kept);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName, nullptr);
  kept->message_handler = g_signal_connect(
      content, (std::string("script-message-with-reply-received::") + kHandlerName).c_str(),
      G_CALLBACK(on_message), kept);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), kept);
  g_object_set_data_full(G_OBJECT(view), "velmora-kept-streams", kept, forget);
}

}  // namespace velmora
