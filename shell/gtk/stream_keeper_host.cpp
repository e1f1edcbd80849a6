// The stream keeper on WebKitGTK: a user script in the station's documents, and a script message
// handler whose replies the host holds until its clock, the network or a wake-up says to answer.
//
// https://webkitgtk.org/reference/webkit2gtk/stable/method.UserContentManager.register_script_message_handler_with_reply.html
// https://webkitgtk.org/reference/webkit2gtk/stable/signal.UserContentManager.script-message-with-reply-received.html
#include "shell/gtk/stream_keeper_host.hpp"

#include "keeper/keeper_message.hpp"
#include "keeper/stream_keeper_script.hpp"
#include "keeper/stream_retry_schedule.hpp"
#include "shell/gtk/keeper_transport_js.hpp"
#include "shell/gtk/system_wake_watch.hpp"
#include "velmora/station.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

constexpr char kHandlerName[] = "velmoraStreamKeeper";
// A page can post to the handler at will: the replies held for it are bounded. The keeper itself
// holds one wait and one stall check per document.
constexpr std::size_t kMaxHeldWaits = 32;
constexpr int kMaxHeldStallChecks = 32;

// A reply the host owes a document, with the value that settles it (made in the message's own
// script context, which the value keeps alive).
struct HeldReply {
  WebKitScriptMessageReply* reply;
  JSCValue* answer;

  void settle() const {
    webkit_script_message_reply_return_value(reply, answer);
    release();
  }
  void refuse(const char* why) const {
    webkit_script_message_reply_return_error_message(reply, why);
    release();
  }
  void release() const {
    webkit_script_message_reply_unref(reply);
    g_object_unref(answer);
  }
};

struct KeptStreams : std::enable_shared_from_this<KeptStreams> {
  WebKitUserContentManager* content = nullptr;  // a reference of its own
  gulong message_handler = 0;
  StreamRetrySchedule schedule;
  KeeperLogBudget log_budget;
  std::vector<HeldReply> waits;
  int stall_checks = 0;
  guint timer = 0;
  std::mt19937 random{std::random_device{}()};

  double jitter() { return std::uniform_real_distribution<double>(0.0, 1.0)(random); }
};

using KeptStreamsPtr = std::shared_ptr<KeptStreams>;

std::vector<KeptStreams*>& kept_views() {
  static std::vector<KeptStreams*> views;
  return views;
}

StreamRetrySchedule::Clock::time_point now() { return StreamRetrySchedule::Clock::now(); }

void answer_waits(KeptStreams& kept) {
  for (const HeldReply& held : std::exchange(kept.waits, {})) {
    held.settle();
  }
}

void arm_timer(KeptStreams& kept);

gboolean on_timer(gpointer data) {
  auto& kept = *static_cast<KeptStreams*>(data);
  kept.timer = 0;
  // Keepers ask again right after each try: none waiting means every stream plays, or its page
  // took it over, or it left.
  if (kept.waits.empty()) {
    (void)kept.schedule.on(StreamFact::recovered, now(), kept.jitter());
  } else if (kept.schedule.on(StreamFact::clock, now(), kept.jitter()) == StreamAction::try_now) {
    answer_waits(kept);
  }
  arm_timer(kept);
  return G_SOURCE_REMOVE;
}

void arm_timer(KeptStreams& kept) {
  if (kept.timer != 0) {
    g_source_remove(kept.timer);
    kept.timer = 0;
  }
  const auto next = kept.schedule.next_try();
  if (!next) {
    return;
  }
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*next - now());
  kept.timer = g_timeout_add(static_cast<guint>(std::max<std::int64_t>(wait.count(), 0)), on_timer, &kept);
}

void on_wake(SystemWake wake) {
  const StreamFact fact = wake == SystemWake::resumed ? StreamFact::woke : StreamFact::network_back;
  for (KeptStreams* kept : kept_views()) {
    if (kept->schedule.on(fact, now(), kept->jitter()) == StreamAction::try_now) {
      std::fprintf(stderr, "%s\n", wake_log_line(wake).c_str());
      answer_waits(*kept);
      arm_timer(*kept);
    }
  }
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
  const HeldReply held{webkit_script_message_reply_ref(reply),
                       jsc_value_new_boolean(jsc_value_get_context(value), TRUE)};
  const std::optional<KeeperMessage> message =
      jsc_value_is_object(value) ? read_keeper_message(json_of(value)) : std::nullopt;
  if (!message) {
    held.refuse("not a message of the stream keeper");
    return TRUE;
  }
  switch (message->kind) {
    case KeeperMessageKind::dropped:
      (void)kept.schedule.on(StreamFact::dropped, now(), kept.jitter());
      arm_timer(kept);
      [[fallthrough]];
    case KeeperMessageKind::recovered:
      if (kept.log_budget.take(now())) {
        std::fprintf(stderr, "%s\n", keeper_log_line(*message).c_str());
      }
      held.settle();
      break;
    case KeeperMessageKind::wait:
      if (kept.waits.size() >= kMaxHeldWaits) {
        held.refuse("too many waits");
        break;
      }
      kept.waits.push_back(held);
      // A keeper that waits while the window counts no outage (a new document's, say) starts one.
      if (!kept.schedule.next_try()) {
        (void)kept.schedule.on(StreamFact::dropped, now(), kept.jitter());
        arm_timer(kept);
      }
      break;
    case KeeperMessageKind::stall_check: {
      if (kept.stall_checks >= kMaxHeldStallChecks) {
        held.refuse("too many stall checks");
        break;
      }
      ++kept.stall_checks;
      struct Check {
        KeptStreamsPtr kept;
        HeldReply held;
      };
      g_timeout_add_seconds_full(
          G_PRIORITY_DEFAULT, kStallCheckSeconds,
          +[](gpointer check) -> gboolean {
            auto* done = static_cast<Check*>(check);
            --done->kept->stall_checks;
            done->held.settle();
            return G_SOURCE_REMOVE;
          },
          new Check{kept.shared_from_this(), held}, +[](gpointer check) { delete static_cast<Check*>(check); });
      break;
    }
  }
  return TRUE;
}

// A new document: what the one before still waited for is gone with it.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& kept = *static_cast<KeptStreams*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) {
    return;
  }
  for (const HeldReply& held : std::exchange(kept.waits, {})) {
    held.refuse("the document is gone");
  }
  (void)kept.schedule.on(StreamFact::recovered, now(), kept.jitter());
  arm_timer(kept);
}

// With the view: pending stall checks keep the record until they are answered.
void forget(gpointer data) {
  auto* owner = static_cast<KeptStreamsPtr*>(data);
  KeptStreams& kept = **owner;
  auto& views = kept_views();
  views.erase(std::remove(views.begin(), views.end(), &kept), views.end());
  if (kept.timer != 0) {
    g_source_remove(kept.timer);
    kept.timer = 0;
  }
  for (const HeldReply& held : std::exchange(kept.waits, {})) {
    held.release();
  }
  g_signal_handler_disconnect(kept.content, kept.message_handler);
  g_clear_object(&kept.content);
  delete owner;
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

  auto* owner = new KeptStreamsPtr(std::make_shared<KeptStreams>());
  KeptStreams* kept = owner->get();
  kept->content = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content));
  kept_views().push_back(kept);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName, nullptr);
  kept->message_handler = g_signal_connect(
      content, (std::string("script-message-with-reply-received::") + kHandlerName).c_str(),
      G_CALLBACK(on_message), kept);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), kept);
  g_object_set_data_full(G_OBJECT(view), "velmora-kept-streams", owner, forget);
}

}  // namespace velmora
