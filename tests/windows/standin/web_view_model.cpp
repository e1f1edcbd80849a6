// The stand-in's web view: navigations, documents, page messages and scripts.
#include "web_view_model.hpp"

#include "variants.hpp"

#include <shlwapi.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <utility>

namespace standin {
namespace {

std::string origin_of(const std::string& uri) {
  const std::size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return uri;
  return uri.substr(0, uri.find_first_of("/?#", scheme + 3));
}

bool matches(const std::wstring& filter, const std::string& uri) {
  return PathMatchSpecW(utf16(uri).c_str(), filter.c_str()) != FALSE;
}

// The runtime the scenario asks for: by default one with ICoreWebView2_22 (1.0.2849 and later),
// with VELMORA_STANDIN_RUNTIME=before-22 an older one. The interfaces between _4 and _22 are not
// offered: the shell asks for none of them.
std::initializer_list<const IID*> view_interfaces() {
  static const std::initializer_list<const IID*> older = {&IID_ICoreWebView2, &IID_ICoreWebView2_2,
                                                          &IID_ICoreWebView2_3, &IID_ICoreWebView2_4};
  static const std::initializer_list<const IID*> later = {&IID_ICoreWebView2, &IID_ICoreWebView2_2,
                                                          &IID_ICoreWebView2_3, &IID_ICoreWebView2_4,
                                                          &IID_ICoreWebView2_22};
  return environment("VELMORA_STANDIN_RUNTIME") != "before-22" ? later : older;
}

}  // namespace

std::string normalized(const std::string& uri) {
  const std::size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return uri;
  const std::size_t authority_end = std::min(uri.find_first_of("/?#", scheme + 3), uri.size());
  std::string head = uri.substr(0, authority_end);
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
  struct DefaultPort {
    std::string_view scheme;
    std::string_view port;
  };
  for (const DefaultPort& known : {DefaultPort{"http://", ":80"}, DefaultPort{"https://", ":443"}}) {
    if (head.starts_with(known.scheme) && head.ends_with(known.port)) head.resize(head.size() - known.port.size());
  }
  const std::string rest = uri.substr(authority_end);
  return rest.starts_with('/') ? head + rest : head + '/' + rest;
}

View::View() : ComObject(view_interfaces()), settings_(make<Settings>()), thread_(GetCurrentThreadId()) {}

// "All callbacks occur on that thread, and requests into the WebView2 must be done on that
// thread" (Microsoft's "Threading model for WebView2 apps"); a call from another thread fails.
bool View::on_wrong_thread(const char* call) const {
  if (GetCurrentThreadId() == thread_) return false;
  record({{"event", "wrong_thread"}, {"call", call}});
  return true;
}

HRESULT View::get_Settings(ICoreWebView2Settings** settings) { return hand_out(settings_, settings); }

HRESULT View::get_Source(LPWSTR* uri) {
  if (on_wrong_thread("get_Source")) return RPC_E_WRONG_THREAD;
  // A closed web view answers nothing any more (WebView2.idl, ICoreWebView2Controller::Close).
  if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  *uri = engine_string(source_);
  return S_OK;
}

HRESULT View::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  scripts_.push_back(utf8(script));
  record({{"event", "script"}, {"source", scripts_.back()}});
  ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> done(handler);
  const std::wstring id = L"script-" + std::to_wstring(scripts_.size());
  post([done, id] { call_handler([&] { done->Invoke(S_OK, id.c_str()); }); });
  return S_OK;
}

HRESULT View::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  filters_.emplace_back(uri);
  record({{"event", "filter"}, {"uri", utf8(uri)}, {"context", static_cast<int>(context)}});
  return S_OK;
}

// WebView2.idl, ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds: "returns
// E_INVALIDARG if requestSourceKinds equals to zero"; with the DOCUMENT kind, requests "from main
// page including dedicated workers, iframes" (COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS).
HRESULT View::AddWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                                                  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
  if (kinds == COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_NONE) return E_INVALIDARG;
  filters_.emplace_back(uri);
  every_frame_ = every_frame_ || (kinds & COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT) != 0;
  record({{"event", "filter"}, {"uri", utf8(uri)}, {"context", static_cast<int>(context)},
          {"source_kinds", static_cast<int>(kinds)}});
  return S_OK;
}

// A shell that navigates without end is recorded and then left without events, so the run ends
// and the test reads the loop from the record.
constexpr int kMostNavigationsOfARun = 40;

HRESULT View::Navigate(LPCWSTR raw_uri) {
  if (on_wrong_thread("Navigate")) return RPC_E_WRONG_THREAD;
  const std::string uri = utf8(raw_uri);
  record({{"event", "navigate"}, {"uri", uri}, {"shown", shown_}, {"shown_error", shown_error_}});
  if (++navigations_asked_ > kMostNavigationsOfARun) {
    record({{"event", "navigation_loop"}, {"uri", uri}});
    return S_OK;
  }
  if (uri.find("/offline.html?") != std::string::npos) offline_page_ = uri;
  Outcome outcome;
  for (const auto& [address, given] : outcomes_) {
    if (address == normalized(uri)) outcome = given;
  }
  // "Navigations initiated via WebView2 APIs are considered as user initiated" (IsUserInitiated).
  outcome.by_user = true;
  // "NavigationStarting event triggers sometime after Navigate runs" (WebView2.idl, Navigate).
  const UINT64 id = ++navigation_id_;
  post([this, id, uri, outcome] { start(id, uri, outcome); });
  if (on_first_navigation) {
    auto play = std::exchange(on_first_navigation, nullptr);
    when_idle([this, play] { play(*this); });
  }
  return S_OK;
}

void View::page_navigates(const std::string& uri, Outcome outcome) {
  const UINT64 id = ++navigation_id_;
  post([this, id, uri, outcome] { start(id, uri, outcome); });
}

// The events of one navigation, each on a turn of its own, in the order of Microsoft's
// "Navigation events for WebView2 apps": NavigationStarting, SourceChanged, ContentLoading,
// HistoryChanged, NavigationCompleted.
// https://learn.microsoft.com/en-us/microsoft-edge/webview2/concepts/navigation-events
void View::start(UINT64 id, const std::string& uri, Outcome outcome, bool redirected) {
  if (closed_) return;
  supersede_slow(id);
  const std::string address = normalized(uri);
  auto args = make<NavigationArgs>(address, id, redirected, outcome.by_user, outcome.navigation_kind);
  raise(navigation_starting_.list, this, args.Get());
  record({{"event", "navigation"}, {"uri", address}, {"redirected", redirected}, {"cancelled", args->cancel_}});
  // A navigation the host cancels ends at once; the same page explains that NavigationCompleted
  // still follows, failed, with COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED.
  if (args->cancel_ || outcome.kind == Outcome::Kind::cancelled) {
    post([this, id] { complete(id, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0); });
    return;
  }
  // "Redirects trigger this operation as well, and the navigation id is the same as the original
  // one" (WebView2.idl, add_NavigationStarting); IsRedirected is "TRUE when the navigation is
  // redirected" (ICoreWebView2NavigationStartingEventArgs).
  if (!outcome.redirect_to.empty()) {
    const std::string next = std::exchange(outcome.redirect_to, {});
    post([this, id, next, outcome] { start(id, next, outcome, true); });
    return;
  }
  if (outcome.held_arrives_before_commit) deliver_held();
  // The document's own request comes before anything is committed.
  request(address, origin_of(source_.empty() ? address : source_));
  switch (outcome.kind) {
    case Outcome::Kind::slow:
      // WebView2Feedback #420 and #4579: NavigationCompleted that never comes. A slow server
      // leaves the navigation under way; another navigation ends it (supersede_slow), or nothing.
      slow_ = id;
      return;
    case Outcome::Kind::download:
      // An answer to be saved is no document: DownloadStarting, then the navigation fails with
      // no HTTP status and COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, the page staying
      // as it was (DownloadStarting: "raised when a download has begun", WebView2.idl; the
      // status of a navigation that becomes a download, Microsoft's navigation-events page).
      // The IDL orders the two events nowhere; the engine's users report the failure first.
      if (seed() != 0 ? happens("download: the navigation's failure before DownloadStarting") : outcome.completed_first) {
        // The order the engine's users report: the failure a turn or two before the download.
        // How late the download comes after it is not said anywhere either: a few turns, or
        // long enough for the page to settle (the shell waits a grace for it).
        const int late = draw("download: turns the download comes after the failure", 4);
        post([this, id, address, late] {
          complete(id, false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0);
          if (late == 3) {
            post_after(800, [this, address] { raise_download(address); });
            return;
          }
          std::function<void()> announce = [this, address] { raise_download(address); };
          for (int turn = 0; turn <= late; ++turn) announce = [announce] { post(announce); };
          announce();
        });
        return;
      }
      post([this, id, address] {
        raise_download(address);
        post([this, id] { complete(id, false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0); });
      });
      return;
    case Outcome::Kind::fails:
      // The engine's error page is a document of its own under the failed address:
      // ContentLoading "TRUE if the loaded content is an error page" (WebView2.idl,
      // ICoreWebView2ContentLoadingEventArgs::IsErrorPage), and HttpStatusCode is 0 when "the
      // navigation failed before a response was received" (NavigationCompletedEventArgs2).
      post([this, id, address, outcome] {
        // With the built-in error page turned off the engine shows a blank page instead
        // (ICoreWebView2Settings::IsBuiltInErrorPageEnabled); the IDL does not say that page is
        // flagged as an error page, so a seed may leave IsErrorPage FALSE.
        commit(id, address, !happens("an error page committed without IsErrorPage"));
        shown_error_ = true;
        post([this, id, outcome] { complete(id, false, outcome.status, 0); });
      });
      return;
    case Outcome::Kind::stopped:
      // "HttpStatusCode may contain a success code like 200, but IsSuccess will be FALSE and
      // WebErrorStatus will be COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED"
      // (WebView2.idl, HttpStatusCode).
      // "HttpStatusCode may contain a success code like 200" after window.stop() (above): may,
      // so a seed gives 0 as well.
      post([this, id, address, outcome] {
        commit(id, address, false);
        const int status = happens("window.stop(): HttpStatusCode 0") ? 0 : outcome.http_status;
        post([this, id, status] { complete(id, false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, status); });
      });
      return;
    case Outcome::Kind::loads:
    case Outcome::Kind::cancelled:
      break;
  }
  post([this, id, address, outcome] {
    commit(id, address, false, outcome.early_message);
    // The page's own requests: a script of its origin, and a frame of another site's document.
    if (address.starts_with("http://velmora.localhost/")) {
      request("http://velmora.localhost/assets/index-DdG3jFR9.js?v=2", origin_of(address));
      request("https://elsewhere.example/index.html", "https://elsewhere.example");
      // That frame's script of the private origin.
      request("http://velmora.localhost/assets/index-DdG3jFR9.js", "https://elsewhere.example");
    }
    const bool success = outcome.http_status >= 200 && outcome.http_status < 300;
    post([this, id, success, outcome] { complete(id, success, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, outcome.http_status); });
  });
}

// "WebView2 will report the navigation as 'unsuccessful' if the load for the navigation did not
// reach the expected completion for any reason. Such reasons include ... navigating away before the
// original navigation completed. Applications should not just rely on this flag, but also consider
// the reported WebErrorStatus" (WebView2.idl, IsSuccess). Which status, and when it comes against
// the next navigation's events, the IDL does not say: a seed draws both.
void View::supersede_slow(UINT64 next) {
  if (!slow_ || *slow_ == next) return;
  const UINT64 id = *std::exchange(slow_, std::nullopt);
  constexpr COREWEBVIEW2_WEB_ERROR_STATUS kStatuses[] = {
      COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED,
      COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR};
  const COREWEBVIEW2_WEB_ERROR_STATUS status = kStatuses[draw("a superseded navigation's status", 3)];
  switch (draw("a superseded navigation's end: before the next commits, after, or late", 3)) {
    case 0:
      post([this, id, status] { complete(id, false, status, 0); });
      break;
    case 1:
      post([this, id, status] { post([this, id, status] { post([this, id, status] { post([this, id, status] {
        complete(id, false, status, 0);
      }); }); }); });
      break;
    default:
      post_after(600, [this, id, status] { complete(id, false, status, 0); });
      break;
  }
}

// A new document. The renderer commits it first (scripts and messages reach it from then on),
// and the host hears of it later: "SourceChanged runs before ContentLoading for navigation to a
// new document" (WebView2.idl, add_SourceChanged), which fires only when Source changes.
void View::commit(UINT64 id, const std::string& uri, bool error_page, std::optional<nlohmann::json> early_message) {
  if (closed_) return;
  shown_ = uri;
  shown_error_ = false;
  ++document_;
  record({{"event", "committed"}, {"uri", uri}, {"document", document_}, {"error_page", error_page}});
  if (early_message) post([this, uri, posted = *early_message] { deliver(uri, posted); });
  post([this, uri] {
    if (closed_ || source_ == uri) return;
    source_ = uri;
    auto changed = make<SourceChangedArgs>(true);
    raise(source_changed_.list, this, changed.Get());
  });
  post([this, id, error_page] {
    if (closed_) return;
    auto loading = make<ContentLoadingArgs>(error_page, id);
    raise(content_loading_.list, this, loading.Get());
  });
}

void View::raise_download(const std::string& uri) {
  if (closed_) return;
  auto download = make<DownloadArgs>(uri);
  raise(download_starting_.list, this, download.Get());
  record({{"event", "download"}, {"uri", uri}, {"cancelled", download->cancel_}});
}

void View::complete(UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status) {
  if (closed_) return;
  auto completed = make<CompletedArgs>(id, success, status, http_status);
  raise(navigation_completed_.list, this, completed.Get());
  record({{"event", "completed"}, {"success", success}, {"status", static_cast<int>(status)}, {"source", source_}});
}

void View::page_changes_address(const std::string& uri) {
  // "SourceChanged runs when navigating to a different site or fragment navigations"; a
  // same-document navigation raises no ContentLoading (WebView2.idl, add_SourceChanged and
  // add_ContentLoading).
  post([this, uri] {
    source_ = normalized(uri);
    shown_ = source_;
    auto changed = make<SourceChangedArgs>(false);
    raise(source_changed_.list, this, changed.Get());
    record({{"event", "address_changed"}, {"uri", source_}, {"document", document_}});
  });
}

// "FrameNavigationStarting triggers when a child frame in the WebView requests permission to
// navigate to a different URI", and "Navigations will be blocked until all
// FrameNavigationStarting event handlers return" (WebView2.idl, add_FrameNavigationStarting).
// The top document stays as it is; the frame's own events after that are not modelled.
void View::frame_navigates(const std::string& uri) {
  post([this, uri] {
    if (closed_) return;
    auto args = make<NavigationArgs>(normalized(uri), ++navigation_id_);
    raise(frame_navigation_starting_.list, this, args.Get());
    record({{"event", "frame_navigation"}, {"uri", args->uri_}, {"top", source_}, {"cancelled", args->cancel_}});
  });
}

void View::page_posts(const nlohmann::json& posted) {
  // "the object parameter is converted to a JSON string and is posted asynchronously to the host
  // process" (WebView2.idl, add_WebMessageReceived).
  post([this, from = shown_, posted, document = document_] { deliver(from, posted, {}, document); });
}

void View::page_posts_held(const nlohmann::json& posted) { held_.emplace(shown_, posted); }

// "WebMessageReceived events caused by calls to postMessage are not guaranteed to be sequenced
// with events caused by DOM APIs" (WebView2.idl, add_WebMessageReceived): a message may arrive
// after the navigation its page started next.
void View::deliver_held() {
  if (!held_) return;
  auto [from, posted] = std::move(*held_);
  held_.reset();
  post([this, from, posted] { deliver(from, posted); });
}

void View::deliver(std::string from, nlohmann::json posted, std::vector<std::string> files, int document) {
  if (closed_) return;
  nlohmann::json entry = {{"event", "message"}, {"from", from}};
  // The sending document and the call's number, for the tests' check of where its reply went.
  if (document != 0) entry["document"] = document;
  if (posted.is_string()) {
    const nlohmann::json call = nlohmann::json::parse(posted.get<std::string>(), nullptr, false);
    if (call.is_object() && call.contains("callback") && call["callback"].is_number()) entry["callback"] = call["callback"];
  }
  record(entry);
  auto args = make<MessageArgs>(from, posted, std::move(files));
  raise(message_received_.list, this, args.Get());
}

// The script's messages, in the order the page's drag events come: dragenter, dragover, drop.
// A script posts its File objects with "chrome.webview.postMessageWithAdditionalObjects", and the
// host finds them in AdditionalObjects (WebView2.idl, ICoreWebView2WebMessageReceivedEventArgs2).
void View::page_drops_files(const std::vector<std::string>& paths, int x, int y) {
  const bool script = std::any_of(scripts_.begin(), scripts_.end(), [](const std::string& source) {
    return source.find("postMessageWithAdditionalObjects") != std::string::npos;
  });
  record({{"event", "files_dragged"}, {"paths", paths}, {"drop_script", script}});
  if (!script) return;
  // The script posts each report as text that opens with the run's key (file_drop.js).
  const auto report = [key = invoke_key(), x, y](const char* kind) {
    return nlohmann::json(R"({"velmoraDragKey":")" + key + R"(","velmoraDrag":")" + kind + R"(","position":{"x":)" +
                          std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}}");
  };
  post([this, from = source_, report] { deliver(from, report("enter")); });
  post([this, from = source_, report] { deliver(from, report("over")); });
  post([this, from = source_, report, paths] { deliver(from, report("drop"), paths); });
}

void View::frame_posts(const nlohmann::json& posted) {
  // A frame's postMessage reaches the handlers of its ICoreWebView2Frame2 only; the view's
  // WebMessageReceived is raised for "the top-level document" (WebView2.idl,
  // add_WebMessageReceived). The shell subscribes to no frame's messages.
  post([this, posted] {
    record({{"event", "frame_message"}, {"delivered", false}, {"frames_watched", frames_watched_},
            {"posted", posted}});
  });
}

// "Raised when a new iframe is created" (WebView2.idl, add_FrameCreated): before the frame loads
// anything, so the host may subscribe to its events first.
void View::frame_created(const std::string& name) {
  post([this, name] {
    if (closed_) return;
    auto frame = make<Frame>(name);
    frames_[name] = frame;
    auto args = make<FrameCreatedArgs>(frame);
    raise(frame_created_.list, this, args.Get());
    record({{"event", "frame_created"}, {"frame", name}});
  });
}

void View::frame_loads(const std::string& name, const std::string& uri) {
  post([this, name, uri] {
    if (const auto found = frames_.find(name); found != frames_.end()) found->second->loads(normalized(uri), ++navigation_id_);
  });
}

void View::frame_reports(const std::string& name, const nlohmann::json& posted) {
  post([this, name, posted] {
    if (const auto found = frames_.find(name); found != frames_.end()) found->second->posts(posted);
  });
}

void View::frame_removed(const std::string& name) {
  post([this, name] {
    if (const auto found = frames_.find(name); found != frames_.end()) found->second->removed();
  });
}

HRESULT View::PostWebMessageAsJson(LPCWSTR json) {
  if (on_wrong_thread("PostWebMessageAsJson")) return RPC_E_WRONG_THREAD;
  // "The message is delivered asynchronously" (WebView2.idl, PostWebMessageAsJson): it reaches
  // the document the renderer shows when it gets there, which may be the next one if that has
  // committed and the host has not heard of it yet (the reports of that race, not the IDL's
  // promise to discard it, are what the stand-in plays).
  post([this, posted = nlohmann::json::parse(utf8(json))] {
    record({{"event", "posted"}, {"to", shown_}, {"document", document_}, {"json", posted}});
  });
  return S_OK;
}

HRESULT View::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  if (on_wrong_thread("ExecuteScript")) return RPC_E_WRONG_THREAD;
  // The stand-in runs no script; a script of the shell ends in undefined or a value the shell
  // does not read, which "is considered to be null" (WebView2.idl, ExecuteScript). A navigation a
  // script would start is the scenario's to play.
  // "This method is applied asynchronously" (WebView2.idl): the script runs in the document shown
  // when it gets there.
  ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> done(handler);
  post([this, done, text = utf8(script)] {
    record({{"event", "executed"}, {"in", shown_}, {"document", document_}, {"script", text}});
    if (done) call_handler([&] { done->Invoke(S_OK, L"null"); });
  });
  return S_OK;
}

void View::request(const std::string& raw_uri, const std::string& frame_origin) {
  // "The wildcard filter is compared to the URI after the URI has been normalized, any URI
  // fragment has been removed"; with the older filter call the event fires "only for the main
  // frame and its same-origin iframes" (WebView2.idl, AddWebResourceRequestedFilter), with the
  // DOCUMENT source kind for every frame (see the filter calls above).
  std::string uri = normalized(raw_uri);
  uri = uri.substr(0, uri.find('#'));
  const bool same_origin_frame = shown_.empty() || frame_origin == origin_of(shown_);
  bool filtered = false;
  for (const std::wstring& filter : filters_) filtered = filtered || matches(filter, uri);
  if (!filtered || (!same_origin_frame && !every_frame_)) {
    record({{"event", "unfiltered"}, {"uri", uri}, {"other_origin_frame", !same_origin_frame}});
    return;
  }
  auto args = make<ResourceRequestedArgs>(uri);
  raise(resource_requested_.list, this, args.Get());
  nlohmann::json entry = {{"event", same_origin_frame ? "response" : "frame_response"}, {"uri", uri}};
  if (args->response_) entry["response"] = args->response_->describe();
  record(entry);
}

void View::new_window(const std::string& uri, bool by_user) {
  post([this, uri, by_user] {
    auto args = make<NewWindowArgs>(uri, by_user);
    raise(new_window_requested_.list, this, args.Get());
    record({{"event", "new_window"}, {"uri", args->uri_}, {"by_user", args->by_user_}, {"handled", args->handled_},
            {"opened_window", args->new_window_}});
  });
}

// WebView2.idl, ICoreWebView2::add_ProcessFailed and COREWEBVIEW2_PROCESS_FAILED_KIND: the event
// comes on the web view's thread for each process of its group that ended or hangs. With the
// browser process the web view "automatically moves to the Closed state" (every later call
// fails) and the reason is always _UNEXPECTED; a hanging main-frame renderer is reported with
// _UNRESPONSIVE. The environment's BrowserProcessExited comes too, "after all resources have been
// released", and against ProcessFailed "the order is not guaranteed" (add_BrowserProcessExited):
// by default a second after it (the engine's processes take their time to go), by seed on the next
// turn or before it.
void View::process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND kind, COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
  const bool browser = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  const int exit_order = browser ? draw("BrowserProcessExited: a second after ProcessFailed, next, or before", 3) : 0;
  if (browser && exit_order == 2) post([environment = environment_] { browser_process_exited(environment.Get()); });
  post([this, kind, reason, browser, exit_order, environment = environment_] {
    if (closed_) return;
    if (browser) closed_ = true;
    record({{"event", "process_failed"}, {"kind", static_cast<int>(kind)}, {"reason", static_cast<int>(reason)}});
    auto args = make<ProcessFailedArgs>(kind, reason);
    raise(process_failed_.list, this, args.Get());
    if (browser && exit_order == 0) post_after(1000, [environment] { browser_process_exited(environment.Get()); });
    if (browser && exit_order == 1) post([environment] { browser_process_exited(environment.Get()); });
  });
}

void View::page_downloads(const std::string& uri) {
  post([this, address = normalized(uri)] { raise_download(address); });
}

void View::frame_downloads(const std::string& uri) {
  frame_navigates(uri);
  post([this, address = normalized(uri)] { raise_download(address); });
}

// The host reads the modifiers with GetKeyState, which answers from this thread's keyboard state.
void View::key_pressed(UINT virtual_key, bool ctrl, bool alt) {
  post([this, virtual_key, ctrl, alt] {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    BYTE pressed[256];
    std::copy(std::begin(keys), std::end(keys), std::begin(pressed));
    pressed[VK_CONTROL] = ctrl ? 0x80 : 0;
    pressed[VK_MENU] = alt ? 0x80 : 0;
    SetKeyboardState(pressed);
    // With Alt held the key is a system key (WM_SYSKEYDOWN).
    auto args = make<AcceleratorKeyArgs>(
        alt ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN : COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, virtual_key);
    raise(accelerator_key_pressed_.list, static_cast<ICoreWebView2Controller*>(nullptr), args.Get());
    SetKeyboardState(keys);
    record({{"event", "key"}, {"key", virtual_key}, {"ctrl", ctrl}, {"alt", alt}, {"handled", args->handled_}});
  });
}

void View::goes_back(const std::string& uri, bool by_user) {
  Outcome outcome;
  outcome.by_user = by_user;
  outcome.navigation_kind = COREWEBVIEW2_NAVIGATION_KIND_BACK_OR_FORWARD;
  page_navigates(uri, outcome);
}

void View::renderer_hangs(int reports) {
  for (int report = 0; report < reports; ++report) {
    post_after(static_cast<unsigned>(report) * 1000, [this] {
      if (closed_) return;
      record({{"event", "process_failed"}, {"kind", static_cast<int>(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE)}});
      auto args = make<ProcessFailedArgs>(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                                          COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE);
      raise(process_failed_.list, this, args.Get());
    });
  }
}

void View::renderer_hangs_for(unsigned seconds) {
  // "will continue to be raised every few seconds" (COREWEBVIEW2_PROCESS_FAILED_KIND): how many,
  // the IDL does not say; a seed draws each gap between one and four seconds.
  for (unsigned at = 0; at <= seconds * 1000; at += 1000 * static_cast<unsigned>(1 + draw("seconds to the next hang report", 4))) {
    post_after(at, [this] {
      if (closed_) return;
      record({{"event", "process_failed"}, {"kind", static_cast<int>(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE)}});
      auto args = make<ProcessFailedArgs>(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                                          COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE);
      raise(process_failed_.list, this, args.Get());
    });
  }
}

void View::pause(unsigned milliseconds) {
  post_after(milliseconds, [] {});
}

// "Reload the current page. This is similar to navigating to the URI of current top level
// document" (WebView2.idl, Reload).
HRESULT View::Reload() {
  record({{"event", "reload"}, {"uri", source_}});
  Outcome outcome;
  outcome.by_user = true;
  outcome.navigation_kind = COREWEBVIEW2_NAVIGATION_KIND_RELOAD;
  page_navigates(source_, outcome);
  return S_OK;
}

std::string View::invoke_key() const {
  const std::string marker = "\"invokeKey\":\"";
  for (const std::string& script : scripts_) {
    const std::size_t at = script.find(marker);
    if (at != std::string::npos) return script.substr(at + marker.size(), 20);
  }
  return {};
}

// The key of the stream keeper's transport, as its script holds it (shell/win32/keeper_transport.js).
std::string View::keeper_key() const {
  const std::string marker = "const KEY = \"";
  for (const std::string& script : scripts_) {
    const std::size_t at = script.find(marker);
    if (at != std::string::npos && script.find("velmoraKeeperKey") != std::string::npos) {
      return script.substr(at + marker.size(), 20);
    }
  }
  return {};
}

HRESULT View::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                       EventRegistrationToken* token) {
  return resource_requested_.add(handler, token, "WebResourceRequested");
}
HRESULT View::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                     EventRegistrationToken* token) {
  return message_received_.add(handler, token, "WebMessageReceived");
}
HRESULT View::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                     EventRegistrationToken* token) {
  return new_window_requested_.add(handler, token, "NewWindowRequested");
}
HRESULT View::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                     EventRegistrationToken* token) {
  return navigation_starting_.add(handler, token, "NavigationStarting");
}
HRESULT View::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                      EventRegistrationToken* token) {
  return navigation_completed_.add(handler, token, "NavigationCompleted");
}
HRESULT View::add_SourceChanged(ICoreWebView2SourceChangedEventHandler* handler, EventRegistrationToken* token) {
  return source_changed_.add(handler, token, "SourceChanged");
}
HRESULT View::add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                   EventRegistrationToken* token) {
  return download_starting_.add(handler, token, "DownloadStarting");
}
HRESULT View::add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler, EventRegistrationToken* token) {
  return content_loading_.add(handler, token, "ContentLoading");
}
HRESULT View::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) {
  return process_failed_.add(handler, token, "ProcessFailed");
}
HRESULT View::add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                          EventRegistrationToken* token) {
  return frame_navigation_starting_.add(handler, token, "FrameNavigationStarting");
}

HRESULT View::add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* handler, EventRegistrationToken* token) {
  frames_watched_ = true;
  return frame_created_.add(handler, token, "FrameCreated");
}

}  // namespace standin
