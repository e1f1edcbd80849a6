// The offline page in place of the engine's error, for navigations of the window that fail, and
// the downloads that such a failure may really be.
#include "shell/win32/offline_fallback.hpp"

#include "shell/policy/failed_navigation.hpp"
#include "shell/policy/offline_site.hpp"
#include "shell/win32/com_callback.hpp"
#include "shell/win32/engine_settings.hpp"
#include "shell/win32/message_loop_task.hpp"
#include "shell/win32/web_error_reading.hpp"
#include "shell/win32/wide_text.hpp"
#include "shell/policy/listener_language.hpp"
#include "shell/system_languages.hpp"
#include "velmora/station.hpp"

#include <algorithm>
#include <utility>

namespace velmora {
namespace {

using Microsoft::WRL::ComPtr;

int http_status_of(ICoreWebView2NavigationCompletedEventArgs* args) {
  ComPtr<ICoreWebView2NavigationCompletedEventArgs2> later;
  int status = 0;
  if (SUCCEEDED(args->QueryInterface(IID_ICoreWebView2NavigationCompletedEventArgs2,
                                     reinterpret_cast<void**>(later.GetAddressOf()))) &&
      later) {
    later->get_HttpStatusCode(&status);
  }
  return status;
}

}  // namespace

OfflineFallback::OfflineFallback(ICoreWebView2* view, ProgramNavigation navigate)
    : view_(view), navigate_(std::move(navigate)) {}

OfflineFallback::~OfflineFallback() { self_.reset(); }

HRESULT OfflineFallback::subscribe() {
  EventRegistrationToken token{};
  HRESULT result = view_->add_NavigationStarting(
      make_callback<ICoreWebView2NavigationStartingEventHandler>(IID_ICoreWebView2NavigationStartingEventHandler,
                                                                 guarded(self_, &OfflineFallback::on_starting))
          .Get(),
      &token);
  if (FAILED(result)) return result;
  result = view_->add_ContentLoading(
      make_callback<ICoreWebView2ContentLoadingEventHandler>(IID_ICoreWebView2ContentLoadingEventHandler,
                                                             guarded(self_, &OfflineFallback::on_content_loading))
          .Get(),
      &token);
  if (FAILED(result)) return result;
  result = view_->add_NavigationCompleted(
      make_callback<ICoreWebView2NavigationCompletedEventHandler>(IID_ICoreWebView2NavigationCompletedEventHandler,
                                                                  guarded(self_, &OfflineFallback::on_completed))
          .Get(),
      &token);
  if (FAILED(result)) return result;
  // Tied to the view: the system's reports reach the view only while the fallback lives.
  network_ = std::make_unique<SystemWakeWatch>([weak = std::weak_ptr<OfflineFallback*>(self_)](bool connected) {
    const std::shared_ptr<OfflineFallback*> alive = weak.lock();
    if (connected && alive) (*alive)->on_network_back();
  });
  return S_OK;
}

std::string OfflineFallback::current_page() const {
  LPWSTR source = nullptr;
  return SUCCEEDED(view_->get_Source(&source)) ? take_engine_string(source) : std::string();
}

OfflineFallback::Navigation* OfflineFallback::find(std::uint64_t id) {
  for (Navigation& navigation : navigations_) {
    if (navigation.id == id) return &navigation;
  }
  return nullptr;
}

OfflineFallback::Navigation& OfflineFallback::remember(Navigation navigation) {
  if (navigations_.size() >= kRecentNavigations) navigations_.pop_front();
  navigations_.push_back(std::move(navigation));
  return navigations_.back();
}

bool OfflineFallback::superseded(std::uint64_t id) const {
  bool after = false;
  for (const Navigation& navigation : navigations_) {
    if (after && navigation.announced) return true;
    after = after || navigation.id == id;
  }
  return false;
}

bool OfflineFallback::recently_downloaded(const std::string& address) const {
  const auto now = std::chrono::steady_clock::now();
  return std::any_of(downloads_.begin(), downloads_.end(), [&](const RememberedDownload& download) {
    return download.address == address && now - download.at < kDownloadRemembered;
  });
}

HRESULT OfflineFallback::on_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  UINT64 id = 0;
  LPWSTR raw_uri = nullptr;
  if (FAILED(args->get_NavigationId(&id)) || FAILED(args->get_Uri(&raw_uri))) return S_OK;
  std::string address = take_engine_string(raw_uri);
  // A redirect starts again under the same id, with the address that may fail next.
  Navigation* navigation = find(id);
  if (navigation == nullptr) navigation = &remember({id, {}, current_page()});
  navigation->address = std::move(address);
  navigation->under_way = true;
  navigation->announced = true;
  BOOL by_user = FALSE;
  navigation->by_user = SUCCEEDED(args->get_IsUserInitiated(&by_user)) && by_user != FALSE;
  // The shell's own handlers ran first: a navigation they refused ends as cancelled, by us.
  BOOL cancelled = FALSE;
  if (SUCCEEDED(args->get_Cancel(&cancelled)) && cancelled) navigation->ours = true;
  return S_OK;
}

HRESULT OfflineFallback::on_content_loading(ICoreWebView2ContentLoadingEventArgs* args) {
  UINT64 id = 0;
  BOOL error_page = FALSE;
  if (FAILED(args->get_NavigationId(&id)) || FAILED(args->get_IsErrorPage(&error_page))) return S_OK;
  // A ContentLoading may come without its NavigationStarting (a history step); its address is
  // the one the engine shows now, SourceChanged having come first.
  Navigation* navigation = find(id);
  if (navigation == nullptr) navigation = &remember({id, current_page(), current_page()});
  navigation->error_page = error_page != FALSE;
  navigation->committed_document = error_page == FALSE;
  // A page of the web loaded: a new episode, in which a file may send the window on once more.
  if (error_page == FALSE && !is_private_page(current_page(), kPrivateOriginValue)) station_tried_again_ = false;
  return S_OK;
}

DownloadSource OfflineFallback::download_starting(const std::string& address) {
  Navigation* paired = nullptr;
  for (auto each = navigations_.rbegin(); each != navigations_.rend() && paired == nullptr; ++each) {
    const bool waiting = each->under_way || (held_ && held_->id == each->id);
    // Until the station's page commits, a download in its place may come under another address.
    const bool ours_started_it =
        is_private_page(each->page_when_started, kPrivateOriginValue) && !each->committed_document;
    if (waiting && !each->ours && (each->address == address || ours_started_it)) paired = &*each;
  }
  if (paired == nullptr) return {};
  // Its failure, whenever it comes or came, is no lost connection.
  paired->ours = true;
  if (held_ && held_->id == paired->id) held_.reset();
  if (downloads_.size() >= kRecentNavigations) downloads_.pop_front();
  downloads_.push_back({address, std::chrono::steady_clock::now()});
  const bool retry_of_ours = is_private_page(paired->page_when_started, kPrivateOriginValue);
  if (retry_of_ours) own_page_downloaded(*paired, address);
  return {true, paired->by_user, retry_of_ours};
}

// The start page or the offline page went to the station and got a file: no page to wait for, and
// the listener wanted the station. The file may be a portal's or a redirect's: the station once
// more; its own address answering with a file says so on the offline page, which tries later.
void OfflineFallback::own_page_downloaded(const Navigation& paired, const std::string& address) {
  switch (judge_own_page_download(address, kStationUrl, station_tried_again_)) {
    case OwnPageDownloadAction::station_again:
      station_tried_again_ = true;
      navigate_(std::string(kStationUrl));
      return;
    case OwnPageDownloadAction::offline_page:
      show_offline_page(OfflineReason::file, paired,
                        {LoadFailureCause::other, std::string(kStationUrl),
                         "The address answered with a file to save instead of a page."});
      return;
  }
}

HRESULT OfflineFallback::on_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
  BOOL success = TRUE;
  UINT64 id = 0;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  if (FAILED(args->get_NavigationId(&id))) return S_OK;
  // A navigation the engine did not announce (a history step, say) is known by its address alone.
  Navigation* navigation = find(id);
  if (navigation == nullptr) navigation = &remember({id, current_page(), current_page()});
  navigation->under_way = false;
  if (FAILED(args->get_IsSuccess(&success)) || success || FAILED(args->get_WebErrorStatus(&status))) return S_OK;
  const std::optional<WebErrorReading> reading = read_web_error(status, http_status_of(args));
  // window.stop() ends a committed page with this status (WebView2.idl, HttpStatusCode).
  navigation->stopped = status == COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED;
  if (reading) judge(id, reading->cause, reading->detail, false);
  return S_OK;
}

void OfflineFallback::judge(std::uint64_t id, LoadFailureCause cause, const std::string& detail, bool grace_passed) {
  const Navigation* navigation = find(id);
  if (navigation == nullptr) return;
  const bool nothing_committed = !navigation->committed_document && !navigation->error_page;
  const FailedNavigation facts{
      .superseded = superseded(id),
      .ours = navigation->ours,
      .committed_document = navigation->committed_document && navigation->stopped,
      .page_before_still_shown = nothing_committed && navigation->announced &&
                                 !is_private_page(navigation->page_when_started, kPrivateOriginValue),
      .error_page = navigation->error_page,
      .private_address = is_private_page(navigation->address, kPrivateOriginValue),
      .recently_downloaded = recently_downloaded(navigation->address),
  };
  switch (judge_failed_navigation(facts, grace_passed)) {
    case FailedNavigationVerdict::leave:
      return;
    case FailedNavigationVerdict::offline_page: {
      const LoadFailure failure{cause, navigation->address, detail};
      const bool network_available = !network_ || network_->available();
      if (const std::optional<OfflineReason> reason = offline_reason(failure, network_available)) {
        show_offline_page(*reason, *navigation, failure);
      }
      return;
    }
    case FailedNavigationVerdict::wait_for_download:
      held_ = HeldFailure{id, cause, detail, ++held_serial_};
      post_to_message_loop_after(kDownloadGrace, [weak = std::weak_ptr<OfflineFallback*>(self_), serial = held_serial_] {
        if (const std::shared_ptr<OfflineFallback*> alive = weak.lock()) (*alive)->judge_held(serial);
      });
      return;
  }
}

void OfflineFallback::judge_held(std::uint64_t serial) {
  if (!held_ || held_->serial != serial) return;
  const HeldFailure held = std::move(*held_);
  held_.reset();
  // Judged again with what the grace brought: a download, the listener's next page, a document.
  judge(held.id, held.cause, held.detail, true);
}

void OfflineFallback::show_offline_page(OfflineReason reason, const Navigation& failed, const LoadFailure& failure) {
  const std::string page =
      offline_page_address_for_site(kPrivateOriginValue, kStationUrl, reason, failure,
                                    next_offline_attempt(failed.page_when_started, kPrivateOriginValue),
                                    listener_language(system_languages()));
  // From the host, always: the engine has committed its own error page by now (ContentLoading
  // with IsErrorPage), and a navigation started from inside it may be ignored. The offline page
  // is an entry after the engine's error entry, which holds the failed address (going back to
  // it loads that address again); the offline page's retry replaces the offline page itself.
  navigate_(page);
}

void OfflineFallback::on_network_back() {
  if (is_private_page(current_page(), kPrivateOriginValue)) {
    view_->ExecuteScript(utf16(network_back_script()).c_str(), nullptr);
  }
}

}  // namespace velmora
