// The stream keeper on WebView2: keyed reports in, answers held until the host's clock, the
// network or a wake-up says the dropped streams may be tried again.
#include "shell/win32/stream_keeper_host.hpp"

#include "keeper/stream_keeper_script.hpp"
#include "shell/win32/com_callback.hpp"
#include "shell/win32/keeper_transport_js.hpp"
#include "shell/win32/keyed_script.hpp"
#include "shell/win32/message_loop_task.hpp"
#include "shell/win32/script_placeholder.hpp"
#include "shell/win32/station_origin_only_js.hpp"
#include "shell/win32/wide_text.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>

namespace velmora {
namespace {

// What a report opens with, before the run's key (see opens_with_key).
constexpr std::string_view kKeeperKeyOpening = R"({"velmoraKeeperKey":")";

StreamRetrySchedule::Clock::time_point now() { return StreamRetrySchedule::Clock::now(); }

struct Report {
  KeeperMessage message;
  std::int64_t reply = 0;
};

// The transport writes each report as text that opens with the key, then the report's number.
std::optional<Report> read_report(ICoreWebView2WebMessageReceivedEventArgs* args, std::string_view key) {
  const std::optional<std::string> text = keyed_report(args, kKeeperKeyOpening, key, kMaxKeeperMessageBytes);
  if (!text) return std::nullopt;
  const nlohmann::json value = nlohmann::json::parse(*text, nullptr, false);
  const std::optional<KeeperMessage> message = read_keeper_message(*text);
  if (!message || !value.is_object() || !value.contains("reply") || !value["reply"].is_number_integer()) {
    return std::nullopt;
  }
  return Report{*message, value["reply"].get<std::int64_t>()};
}

}  // namespace

std::string stream_keeper_page_script(std::string_view station_url, std::string_view keeper_key) {
  const std::string origin = station_origin(station_url);
  if (origin.empty()) return {};
  const std::string keeper = stream_keeper_script(station_url, keyed_script(embedded::keeper_transport_js, keeper_key));
  const std::string guard = fill_placeholder(embedded::station_origin_only_js, "/*__VELMORA_STATION_ORIGIN__*/",
                                             nlohmann::json(origin).dump(-1, ' ', true));
  return fill_placeholder(guard, "/*__VELMORA_STATION_SCRIPT__*/", keeper);
}

StreamKeeperHost::StreamKeeperHost(std::string keeper_key, std::shared_ptr<DocumentDeliveries> documents)
    : keeper_key_(std::move(keeper_key)), documents_(std::move(documents)) {}

StreamKeeperHost::~StreamKeeperHost() { self_.reset(); }

HRESULT StreamKeeperHost::subscribe(ICoreWebView2* view) {
  view_ = view;
  EventRegistrationToken token{};
  HRESULT result = view->add_WebMessageReceived(
      make_callback<ICoreWebView2WebMessageReceivedEventHandler>(IID_ICoreWebView2WebMessageReceivedEventHandler,
                                                                 guarded(self_, &StreamKeeperHost::on_message))
          .Get(),
      &token);
  if (FAILED(result)) return result;
  // The station's frames post to their own frame objects, which came with a later interface; a
  // runtime without it keeps the top document's streams alone.
  Microsoft::WRL::ComPtr<ICoreWebView2_4> view4;
  if (SUCCEEDED(view->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(view4.GetAddressOf()))) && view4) {
    result = view4->add_FrameCreated(
        make_callback<ICoreWebView2FrameCreatedEventHandler>(IID_ICoreWebView2FrameCreatedEventHandler,
                                                             guarded(self_, &StreamKeeperHost::on_frame_created))
            .Get(),
        &token);
    if (FAILED(result)) return result;
  }
  // The monitor the offline page uses too; tied to the view, as the keepers' answers are.
  network_ = std::make_unique<NetworkWatch>([weak = std::weak_ptr<StreamKeeperHost*>(self_)](bool connected) {
    const std::shared_ptr<StreamKeeperHost*> alive = weak.lock();
    if (!alive) return;
    StreamKeeperHost& host = **alive;
    const std::optional<SystemWake> wake = wake_from_network_report(host.network_available_, connected);
    host.network_available_ = connected;
    if (wake) host.woke(*wake);
  });
  network_available_ = network_->available();
  return S_OK;
}

void StreamKeeperHost::woke(SystemWake wake) {
  const StreamFact fact = wake == SystemWake::resumed ? StreamFact::woke : StreamFact::network_back;
  if (schedule_.on(fact, now(), jitter()) != StreamAction::try_now) return;
  std::fprintf(stderr, "%s\n", wake_log_line(wake).c_str());
  std::fflush(stderr);
  answer_waits();
  arm_timer();
}

HRESULT StreamKeeperHost::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  const std::optional<Report> report = read_report(args, keeper_key_);
  if (!report) return S_OK;
  // The answer belongs to the document that asked: once it is gone, nobody gets it.
  LPWSTR raw_source = nullptr;
  if (FAILED(args->get_Source(&raw_source))) return S_OK;
  const DocumentDeliveries::Ticket ticket = documents_->ticket_for(take_engine_string(raw_source));
  take(report->message, report->reply,
       [documents = std::weak_ptr<DocumentDeliveries>(documents_), view = view_, ticket](const std::wstring& json) {
         if (const std::shared_ptr<DocumentDeliveries> alive = documents.lock()) {
           alive->deliver(ticket, [view, json] { view->PostWebMessageAsJson(json.c_str()); });
         }
       });
  return S_OK;
}

// A frame's document is counted by its ContentLoading, which comes "before any content is
// loaded, including scripts added with AddScriptToExecuteOnDocumentCreated"; its answers reach
// the frame only while that document is there, and "If a navigation occurs before the message is
// posted to the page, the message is discarded" (WebView2.idl, ICoreWebView2Frame2).
HRESULT StreamKeeperHost::on_frame_created(ICoreWebView2FrameCreatedEventArgs* args) {
  Microsoft::WRL::ComPtr<ICoreWebView2Frame> frame;
  Microsoft::WRL::ComPtr<ICoreWebView2Frame2> frame2;
  if (FAILED(args->get_Frame(&frame)) || !frame ||
      FAILED(frame->QueryInterface(IID_ICoreWebView2Frame2, reinterpret_cast<void**>(frame2.GetAddressOf()))) ||
      !frame2) {
    return S_OK;
  }
  auto kept = std::make_shared<KeptFrame>(KeptFrame{frame2, 0});
  const auto weak = std::weak_ptr<StreamKeeperHost*>(self_);
  EventRegistrationToken token{};
  frame2->add_ContentLoading(
      make_callback<ICoreWebView2FrameContentLoadingEventHandler>(
          IID_ICoreWebView2FrameContentLoadingEventHandler,
          [kept](ICoreWebView2Frame*, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
            ++kept->document;
            return S_OK;
          })
          .Get(),
      &token);
  frame->add_Destroyed(make_callback<ICoreWebView2FrameDestroyedEventHandler>(
                           IID_ICoreWebView2FrameDestroyedEventHandler,
                           [kept](ICoreWebView2Frame*, IUnknown*) -> HRESULT {
                             kept->frame.Reset();
                             return S_OK;
                           })
                           .Get(),
                       &token);
  frame2->add_WebMessageReceived(
      make_callback<ICoreWebView2FrameWebMessageReceivedEventHandler>(
          IID_ICoreWebView2FrameWebMessageReceivedEventHandler,
          [weak, kept](ICoreWebView2Frame*, ICoreWebView2WebMessageReceivedEventArgs* message) -> HRESULT {
            const std::shared_ptr<StreamKeeperHost*> alive = weak.lock();
            if (!alive) return S_OK;
            const std::optional<Report> report = read_report(message, (*alive)->keeper_key_);
            if (!report) return S_OK;
            (*alive)->take(report->message, report->reply, [kept, document = kept->document](const std::wstring& json) {
              if (kept->frame && kept->document == document) kept->frame->PostWebMessageAsJson(json.c_str());
            });
            return S_OK;
          })
          .Get(),
      &token);
  return S_OK;
}

void StreamKeeperHost::take(const KeeperMessage& message, std::int64_t reply, const Post& post) {
  switch (message.kind) {
    case KeeperMessageKind::dropped:
      (void)schedule_.on(StreamFact::dropped, now(), jitter());
      arm_timer();
      [[fallthrough]];
    case KeeperMessageKind::recovered:
      if (log_budget_.take(now())) {
        std::fprintf(stderr, "%s\n", keeper_log_line(message).c_str());
        std::fflush(stderr);
      }
      answer(post, reply, true);
      break;
    case KeeperMessageKind::wait:
      if (waits_.size() >= kMostWaits) {
        answer(post, reply, false);
        break;
      }
      waits_.push_back({post, reply});
      // A keeper that waits while the window counts no outage (a new document's, say) starts one.
      if (!schedule_.next_try()) {
        (void)schedule_.on(StreamFact::dropped, now(), jitter());
        arm_timer();
      }
      break;
    case KeeperMessageKind::stall_check:
      if (stall_checks_ >= kMostStallChecks) {
        answer(post, reply, false);
        break;
      }
      ++stall_checks_;
      post_to_message_loop_after(std::chrono::seconds(kStallCheckSeconds),
                                 [weak = std::weak_ptr<StreamKeeperHost*>(self_), post, reply] {
                                   const std::shared_ptr<StreamKeeperHost*> alive = weak.lock();
                                   if (!alive) return;
                                   --(*alive)->stall_checks_;
                                   answer(post, reply, true);
                                 });
      break;
  }
}

void StreamKeeperHost::answer(const Post& post, std::int64_t reply, bool ok) {
  post(utf16(nlohmann::json{{"velmoraKeeperReply", reply}, {"ok", ok}}.dump()));
}

void StreamKeeperHost::answer_waits() {
  for (const Wait& wait : std::exchange(waits_, {})) answer(wait.post, wait.reply, true);
}

// A timer of the host's own on the window's thread: the engine throttles a hidden page's timers,
// and a minimized window is the usual state of a program that plays music.
void StreamKeeperHost::arm_timer() {
  const std::uint64_t generation = ++timer_generation_;
  const auto next = schedule_.next_try();
  if (!next) return;
  const auto wait = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(*next - now()),
                             std::chrono::milliseconds(0));
  post_to_message_loop_after(wait, [weak = std::weak_ptr<StreamKeeperHost*>(self_), generation] {
    if (const std::shared_ptr<StreamKeeperHost*> alive = weak.lock()) (*alive)->on_timer(generation);
  });
}

void StreamKeeperHost::on_timer(std::uint64_t generation) {
  if (generation != timer_generation_) return;
  // Keepers ask again right after each try: none waiting means every stream plays, or its page
  // took it over, or it left.
  if (waits_.empty()) {
    (void)schedule_.on(StreamFact::recovered, now(), jitter());
  } else if (schedule_.on(StreamFact::clock, now(), jitter()) == StreamAction::try_now) {
    answer_waits();
  }
  arm_timer();
}

double StreamKeeperHost::jitter() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }

}  // namespace velmora
