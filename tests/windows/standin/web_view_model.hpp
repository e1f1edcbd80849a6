// The engine's web view as the stand-in plays it: navigations with their events in the engine's
// order, documents, page messages, scripts and resource requests. Every behaviour names the place
// in the SDK's WebView2.idl or Microsoft's documentation that it follows.
#pragma once

#include "engine_objects.hpp"
#include "event_queue.hpp"
#include "frame_model.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// The handlers the shell registered, one list an event.
template <class Handler>
struct Handlers {
  std::vector<ComPtr<Handler>> list;
  HRESULT add(Handler* handler, EventRegistrationToken* token, const char* name) {
    list.emplace_back(handler);
    token->value = static_cast<INT64>(list.size());
    record({{"event", "subscribed"}, {"to", name}});
    return S_OK;
  }
};

// How a navigation ends, as the engine reports it.
struct Outcome {
  enum class Kind {
    loads,         // the server's page, with `http_status` (an error page of the server too)
    fails,         // no answer: the engine's error page is committed
    download,      // the answer is a file to save
    stopped,       // the page loaded and called window.stop() before it finished
    cancelled,     // replaced or stopped before anything was committed
    slow,          // the server has not answered: nothing comes until another navigation
                   // supersedes it, and maybe never (see View::start)
  };
  Kind kind = Kind::loads;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  int http_status = 200;
  // The server's answer is a redirect to this address first, where the navigation goes on.
  std::string redirect_to;
  // A click or a key started it; a script alone did not (IsUserInitiated).
  bool by_user = false;
  // For a download: the engine ends the navigation before it announces the download. The IDL
  // orders the two events nowhere, and its users report this order; scenarios play both.
  bool completed_first = false;
  COREWEBVIEW2_NAVIGATION_KIND navigation_kind = COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT;
  // The new document posts this as soon as it runs, and the engine delivers it before it reports
  // the document: messages "are not guaranteed to be sequenced with events caused by DOM APIs"
  // (WebView2.idl, add_WebMessageReceived).
  std::optional<nlohmann::json> early_message = std::nullopt;
  // The message held by page_posts_held arrives after this navigation started, before it commits.
  bool held_arrives_before_commit = false;
};

// The address as the engine reports it: scheme and host in lower case, the scheme's default port
// dropped as the URL standard does, and the root path of an address without one ("The URI is normalized before filter matching so the actual URI used for
// comparison is `https://example/`", WebView2.idl, AddWebResourceRequestedFilter).
std::string normalized(const std::string& uri);

// The environment the view came from raises its BrowserProcessExited (standin_engine.cpp).
void browser_process_exited(ICoreWebView2Environment* environment);

class View final : public velmora::ComObject<StubICoreWebView2_22> {
 public:
  View();

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                      EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                    EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                    EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                    EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                     EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* handler,
                                               EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                  EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                               EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler*, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                         EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE Reload() override;
  // The controller's AcceleratorKeyPressed, kept here beside the view's other events.
  HRESULT add_accelerator_key(ICoreWebView2AcceleratorKeyPressedEventHandler* handler, EventRegistrationToken* token) {
    return accelerator_key_pressed_.add(handler, token, "AcceleratorKeyPressed");
  }

  // What the scenarios make the page do. A navigation the page starts (a link, location.replace)
  // runs as one of the shell's would, with the outcome the scenario gives.
  void page_navigates(const std::string& uri, Outcome outcome = {});
  // The outcome of the shell's own navigations to `uri` from now on (they load by default).
  void outcome_of(const std::string& uri, Outcome outcome) { outcomes_.emplace_back(normalized(uri), outcome); }
  // A same-document navigation (a fragment, history.pushState): Source changes, the document stays.
  void page_changes_address(const std::string& uri);
  // A frame of the page goes to `uri` (a new iframe's first address, or a later one).
  void frame_navigates(const std::string& uri);
  // The top-level document posts `posted`; the engine delivers it later.
  void page_posts(const nlohmann::json& posted);
  // As page_posts, but the message is held until deliver_held(): the engine does not order a
  // page's messages with its navigations.
  void page_posts_held(const nlohmann::json& posted);
  void deliver_held();
  // Files dragged from another program over the page and dropped at (x, y): what the shell's drop
  // script, when it registered one, reports of it. Without the script nothing reaches the host.
  void page_drops_files(const std::vector<std::string>& paths, int x, int y);
  // A frame of another site inside the page posts a message.
  void frame_posts(const nlohmann::json& posted);
  // A frame object of its own, named `name`: created (FrameCreated), loading a document at `uri`
  // (its ContentLoading), posting to the host from its document, removed with its element.
  void frame_created(const std::string& name);
  void frame_loads(const std::string& name, const std::string& uri);
  void frame_reports(const std::string& name, const nlohmann::json& posted);
  void frame_removed(const std::string& name);
  // A request of the page's document or of a frame whose document has `frame_origin`.
  void request(const std::string& uri, const std::string& frame_origin);
  void new_window(const std::string& uri, bool by_user);
  // A download with no navigation behind it: a link's download attribute, "Save link as". Only
  // DownloadStarting is raised (WebView2.idl, add_DownloadStarting: "raised when a download has
  // begun"; NavigationStarting is for navigations of the top document).
  void page_downloads(const std::string& uri);
  // A frame's navigation that turns into a download: FrameNavigationStarting, then the download.
  void frame_downloads(const std::string& uri);
  // The user presses `virtual_key` (with Ctrl and Alt as given) while the view has the focus.
  void key_pressed(UINT virtual_key, bool ctrl, bool alt);
  // The user steps back (the mouse's Back button), or the page's script does, to `uri`.
  void goes_back(const std::string& uri, bool by_user);
  // The page's renderer hangs: ProcessFailed with RENDER_PROCESS_UNRESPONSIVE "will continue to
  // be raised every few seconds until the renderer process has become responsive again"
  // (WebView2.idl, COREWEBVIEW2_PROCESS_FAILED_KIND); here `reports` times, a second apart.
  void renderer_hangs(int reports);
  // As renderer_hangs, for `seconds`, the reports "every few seconds" at gaps a seed draws.
  void renderer_hangs_for(unsigned seconds);
  // The scenario waits this long before its next step (for timers of the shell's own).
  void pause(unsigned milliseconds);
  // A process of the engine ends or hangs; the event comes later.
  void process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND kind, COREWEBVIEW2_PROCESS_FAILED_REASON reason);

  const std::string& source() const { return source_; }
  const std::string& offline_page() const { return offline_page_; }
  std::string invoke_key() const;
  std::string keeper_key() const;

  // Set by the environment: what the view plays once the shell first navigates.
  std::function<void(View&)> on_first_navigation;
  ComPtr<ICoreWebView2Environment> environment_;
  bool closed_ = false;

 private:
  void start(UINT64 id, const std::string& uri, Outcome outcome, bool redirected = false);
  void commit(UINT64 id, const std::string& uri, bool error_page, std::optional<nlohmann::json> early_message = {});
  void raise_download(const std::string& uri);
  void complete(UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status);
  void deliver(std::string from, nlohmann::json posted, std::vector<std::string> files = {}, int document = 0);
  void supersede_slow(UINT64 next);
  [[nodiscard]] bool on_wrong_thread(const char* call) const;

  ComPtr<ICoreWebView2Settings> settings_;
  std::string source_;
  // The document that scripts and posted messages reach: the renderer's, which commits before the
  // engine reports it to the host.
  std::string shown_;
  int document_ = 0;
  // The document shown is the engine's error page, whether or not the engine flagged it so.
  bool shown_error_ = false;
  // A navigation whose server has not answered, completed only when another one supersedes it.
  std::optional<UINT64> slow_;
  int navigations_asked_ = 0;
  DWORD thread_ = 0;
  UINT64 navigation_id_ = 0;
  std::vector<std::pair<std::string, Outcome>> outcomes_;
  std::vector<std::string> scripts_;
  std::vector<std::wstring> filters_;
  std::optional<std::pair<std::string, nlohmann::json>> held_;
  std::string offline_page_;
  bool frames_watched_ = false;
  // Whether a filter covers the requests of every frame, not only of the top document's origin.
  bool every_frame_ = false;
  Handlers<ICoreWebView2WebResourceRequestedEventHandler> resource_requested_;
  Handlers<ICoreWebView2WebMessageReceivedEventHandler> message_received_;
  Handlers<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested_;
  Handlers<ICoreWebView2NavigationStartingEventHandler> navigation_starting_;
  Handlers<ICoreWebView2NavigationStartingEventHandler> frame_navigation_starting_;
  Handlers<ICoreWebView2NavigationCompletedEventHandler> navigation_completed_;
  Handlers<ICoreWebView2SourceChangedEventHandler> source_changed_;
  Handlers<ICoreWebView2DownloadStartingEventHandler> download_starting_;
  Handlers<ICoreWebView2ContentLoadingEventHandler> content_loading_;
  Handlers<ICoreWebView2ProcessFailedEventHandler> process_failed_;
  Handlers<ICoreWebView2AcceleratorKeyPressedEventHandler> accelerator_key_pressed_;
  Handlers<ICoreWebView2FrameCreatedEventHandler> frame_created_;
  std::map<std::string, ComPtr<Frame>> frames_;
};

}  // namespace standin
