// The offline page in place of the engine's error, for navigations of the window that fail, and
// the downloads that such a failure may really be.
#include "shell/win32/offline_fallback.hpp"

#include "shell/policy/offline_site.hpp"
#include "shell/win32/com_callback.hpp"
#include "shell/win32/engine_settings.hpp"
#include "shell/win32/message_loop_task.hpp"
#include "shell/win32/web_error_reading.hpp"
#include "shell/win32/wide_text.hpp"
#include "shell/policy/listener_language.hpp"
#include "shell/system_languages.hpp"
#include "velmora/station.hpp"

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
  network_ = std::make_unique<NetworkWatch>([weak = std::weak_ptr<OfflineFallback*>(self_)](bool connected) {
    const std::shared_ptr<OfflineFallback*> alive = weak.lock();
    if (connected && alive) (*alive)->on_network_back();
  });
  return S_OK;
}

std::string OfflineFallback::current_page() const {
  LPWSTR source = nullptr;
  return SUCCEEDED(view_->get_Source(&source)) ? take_engine_string(source) : std::string();
}

HRESULT OfflineFallback::on_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  UINT64 id = 0;
  LPWSTR raw_uri = nullptr;
  if (FAILED(args->get_NavigationId(&id)) || FAILED(args->get_Uri(&raw_uri))) return S_OK;
  std::string address = take_engine_string(raw_uri);
  // A redirect starts again under the same id, with the address that may fail next.
  if (id != navigation_.id) navigation_ = {id, {}, current_page()};
  navigation_.address = std::move(address);
  navigation_.under_way = true;
  BOOL by_user = FALSE;
  navigation_.by_user = SUCCEEDED(args->get_IsUserInitiated(&by_user)) && by_user != FALSE;
  // The shell's own handlers ran first: a navigation they refused ends as cancelled, by us.
  BOOL cancelled = FALSE;
  if (SUCCEEDED(args->get_Cancel(&cancelled)) && cancelled) navigation_.ours = true;
  return S_OK;
}

HRESULT OfflineFallback::on_content_loading(ICoreWebView2ContentLoadingEventArgs* args) {
  UINT64 id = 0;
  BOOL error_page = FALSE;
  if (SUCCEEDED(args->get_NavigationId(&id)) && id == navigation_.id && SUCCEEDED(args->get_IsErrorPage(&error_page))) {
    navigation_.error_page = error_page != FALSE;
  }
  return S_OK;
}

DownloadSource OfflineFallback::download_starting(const std::string& address) {
  std::optional<Navigation> paired;
  if (navigation_.under_way && !navigation_.ours && navigation_.address == address) {
    paired = navigation_;
  } else if (held_ && held_->navigation.address == address) {
    paired = held_->navigation;
    held_.reset();
  }
  if (!paired) return {};
  // Its failure, whenever it comes or came, is no lost connection.
  if (navigation_.id == paired->id) navigation_.ours = true;
  downloads_.note(address, true);
  const bool retry_of_ours = is_private_page(paired->page_when_started, kPrivateOriginValue);
  // The offline page tried its target again and got a file: that address is no page to wait
  // for, and the listener wanted the station.
  if (retry_of_ours) navigate_(std::string(kStationUrl));
  return {true, paired->by_user, retry_of_ours};
}

HRESULT OfflineFallback::on_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
  BOOL success = TRUE;
  UINT64 id = 0;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  if (FAILED(args->get_NavigationId(&id))) return S_OK;
  // A navigation the engine did not announce (a history step, say) is known by its address alone.
  const bool announced = id == navigation_.id;
  const bool ours = announced && navigation_.ours;
  if (announced) navigation_.under_way = false;
  if (ours || FAILED(args->get_IsSuccess(&success)) || success || FAILED(args->get_WebErrorStatus(&status))) {
    return S_OK;
  }
  const std::optional<WebErrorReading> reading = read_web_error(status, http_status_of(args));
  if (!reading) return S_OK;
  if (!announced) {
    Navigation unannounced;
    unannounced.address = current_page();
    show_offline_page(unannounced, reading->cause, reading->detail);
    return S_OK;
  }
  if (navigation_.error_page) {
    show_offline_page(navigation_, reading->cause, reading->detail);
    return S_OK;
  }
  // No page of the engine's: a download may still be announced for it.
  held_ = HeldFailure{navigation_, reading->cause, reading->detail, ++held_serial_};
  post_to_message_loop_after(kDownloadGrace, [weak = std::weak_ptr<OfflineFallback*>(self_), serial = held_serial_] {
    if (const std::shared_ptr<OfflineFallback*> alive = weak.lock()) (*alive)->judge_held(serial);
  });
  return S_OK;
}

void OfflineFallback::judge_held(std::uint64_t serial) {
  if (!held_ || held_->serial != serial) return;
  const HeldFailure held = std::move(*held_);
  held_.reset();
  // The listener went on elsewhere meanwhile: that navigation decides now.
  if (navigation_.id != held.navigation.id) return;
  show_offline_page(held.navigation, held.cause, held.detail);
}

void OfflineFallback::show_offline_page(const Navigation& failed, LoadFailureCause cause, const std::string& detail) {
  // The private origin is an http one here: a page of ours that fails must not be answered
  // with a page of ours, or a fault in serving it would loop. An address that downloads is no
  // page to try again.
  if (is_private_page(failed.address, kPrivateOriginValue) || downloads_.latest(failed.address)) return;
  const LoadFailure failure{cause, failed.address, detail};
  const bool network_available = !network_ || network_->available();
  const std::optional<OfflineReason> reason = offline_reason(failure, network_available);
  if (!reason) return;
  const std::string page =
      offline_page_address_for_site(kPrivateOriginValue, kStationUrl, *reason, failure,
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
