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

KeeperDesk::Clock::time_point now() { return KeeperDesk::Clock::now(); }

// The transport writes each report as text that opens with the key, then the report's number;
// the report itself is the desk's to read.
struct Report {
  std::string text;
  std::int64_t reply = 0;
};

std::optional<Report> read_report(ICoreWebView2WebMessageReceivedEventArgs* args, std::string_view key) {
  std::optional<std::string> text = keyed_report(args, kKeeperKeyOpening, key, kMaxKeeperMessageBytes);
  if (!text) return std::nullopt;
  const nlohmann::json value = nlohmann::json::parse(*text, nullptr, false);
  if (!value.is_object() || !value.contains("reply") || !value["reply"].is_number_integer()) {
    return std::nullopt;
  }
  return Report{std::move(*text), value["reply"].get<std::int64_t>()};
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
    : keeper_key_(std::move(keeper_key)),
      documents_(std::move(documents)),
      desk_(KeeperDeskOutlets{
          [this](std::optional<KeeperDesk::Clock::time_point> when) { arm_timer(when); },
          [](const std::string& line) {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
          },
          [this] { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); },
      }) {}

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
  network_ = std::make_unique<SystemWakeWatch>([weak = std::weak_ptr<StreamKeeperHost*>(self_)](bool connected) {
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

void StreamKeeperHost::woke(SystemWake wake) { desk_.woke(wake, now()); }

HRESULT StreamKeeperHost::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  // The answer belongs to the document that asked: once it is gone, nobody gets it.
  LPWSTR raw_source = nullptr;
  if (FAILED(args->get_Source(&raw_source))) return S_OK;
  const DocumentDeliveries::Ticket ticket = documents_->ticket_for(take_engine_string(raw_source));
  take(args, "top " + std::to_string(ticket.document),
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
  auto kept = std::make_shared<KeptFrame>(KeptFrame{frame2, "frame " + std::to_string(++frame_documents_)});
  const auto weak = std::weak_ptr<StreamKeeperHost*>(self_);
  EventRegistrationToken token{};
  frame2->add_ContentLoading(
      make_callback<ICoreWebView2FrameContentLoadingEventHandler>(
          IID_ICoreWebView2FrameContentLoadingEventHandler,
          [weak, kept](ICoreWebView2Frame*, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
            const std::shared_ptr<StreamKeeperHost*> alive = weak.lock();
            if (!alive) return S_OK;
            // The new document first: the refusals of the old one's reports must not reach it.
            const KeeperDocument gone = std::exchange(kept->document, "frame " + std::to_string(++(*alive)->frame_documents_));
            (*alive)->desk_.document_gone(gone);
            return S_OK;
          })
          .Get(),
      &token);
  frame->add_Destroyed(make_callback<ICoreWebView2FrameDestroyedEventHandler>(
                           IID_ICoreWebView2FrameDestroyedEventHandler,
                           [weak, kept](ICoreWebView2Frame*, IUnknown*) -> HRESULT {
                             kept->frame.Reset();
                             if (const std::shared_ptr<StreamKeeperHost*> alive = weak.lock()) {
                               (*alive)->desk_.document_gone(kept->document);
                             }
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
            (*alive)->take(message, kept->document, [kept, document = kept->document](const std::wstring& json) {
              if (kept->frame && kept->document == document) kept->frame->PostWebMessageAsJson(json.c_str());
            });
            return S_OK;
          })
          .Get(),
      &token);
  return S_OK;
}

void StreamKeeperHost::take(ICoreWebView2WebMessageReceivedEventArgs* args, const KeeperDocument& document, Post post) {
  std::optional<Report> report = read_report(args, keeper_key_);
  if (!report) return;
  desk_.take(report->text, document,
             [post = std::move(post), reply = report->reply](bool ok) {
               post(utf16(nlohmann::json{{"velmoraKeeperReply", reply}, {"ok", ok}}.dump()));
             },
             now());
}

// The desk's one timer, on the window's thread: the engine throttles a hidden page's timers, and
// a minimized window is the usual state of a program that plays music.
void StreamKeeperHost::arm_timer(std::optional<KeeperDesk::Clock::time_point> when) {
  const std::uint64_t generation = ++timer_generation_;
  if (!when) return;
  const auto wait = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(*when - now()),
                             std::chrono::milliseconds(0));
  post_to_message_loop_after(wait, [weak = std::weak_ptr<StreamKeeperHost*>(self_), generation] {
    const std::shared_ptr<StreamKeeperHost*> alive = weak.lock();
    if (alive && generation == (*alive)->timer_generation_) (*alive)->desk_.on_timer(now());
  });
}

}  // namespace velmora
