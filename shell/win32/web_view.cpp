// Setting up one web view on the engine's main-thread callbacks.
#include "shell/win32/web_view.hpp"

#include "frontend/asset_serving.hpp"
#include "shell/policy/browser_keys.hpp"
#include "shell/policy/offline_page.hpp"
#include "bridge/acl/web_origin.hpp"
#include "shell/win32/top_frame_only_js.hpp"
#include "shell/win32/com_callback.hpp"
#include "shell/win32/engine_settings.hpp"
#include "shell/win32/message_loop_task.hpp"
#include "shell/win32/asset_scheme.hpp"
#include "shell/win32/script_placeholder.hpp"
#include "shell/win32/system_theme.hpp"
#include "shell/policy/private_origin_reach.hpp"
#include "shell/policy/station_preconnect.hpp"
#include "shell/win32/wide_text.hpp"
#include "velmora/station.hpp"

#include <shlwapi.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <utility>

namespace velmora {
namespace {

using Microsoft::WRL::ComPtr;

// The object's later interface, or null when the runtime is older. mingw-w64 has no __uuidof for
// the SDK's interfaces, so the identifier is named.
template <class Interface>
ComPtr<Interface> later_interface(IUnknown* object, const IID& id) {
  ComPtr<Interface> found;
  object->QueryInterface(id, reinterpret_cast<void**>(found.GetAddressOf()));
  return found;
}

// A step back or forward that a user asked for: "Navigations initiated via WebView2 APIs are
// considered as user initiated" (WebView2.idl, IsUserInitiated), and the program never steps.
bool is_users_history_step(ICoreWebView2NavigationStartingEventArgs* args) {
  const auto args3 = later_interface<ICoreWebView2NavigationStartingEventArgs3>(
      args, IID_ICoreWebView2NavigationStartingEventArgs3);
  COREWEBVIEW2_NAVIGATION_KIND kind = COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT;
  BOOL by_user = FALSE;
  return args3 && SUCCEEDED(args3->get_NavigationKind(&kind)) && kind == COREWEBVIEW2_NAVIGATION_KIND_BACK_OR_FORWARD &&
         SUCCEEDED(args->get_IsUserInitiated(&by_user)) && by_user != FALSE;
}

BrowserKey browser_key_of(UINT virtual_key) {
  switch (virtual_key) {
    case VK_F3:
      return BrowserKey::f3;
    case VK_F5:
      return BrowserKey::f5;
    case 'F':
      return BrowserKey::letter_f;
    case 'P':
      return BrowserKey::letter_p;
    case 'R':
      return BrowserKey::letter_r;
    case VK_LEFT:
      return BrowserKey::arrow_left;
    case VK_RIGHT:
      return BrowserKey::arrow_right;
    case VK_BROWSER_BACK:
      return BrowserKey::browser_back;
    case VK_BROWSER_FORWARD:
      return BrowserKey::browser_forward;
    default:
      return BrowserKey::other;
  }
}

bool held(int virtual_key) { return GetKeyState(virtual_key) < 0; }

std::wstring header_lines(const AssetResponse& response) {
  std::string lines;
  for (const auto& [name, value] : response.headers) {
    if (!lines.empty()) lines += "\r\n";
    lines += name + ": " + value;
  }
  return utf16(lines);
}

const wchar_t* reason_phrase(int status) { return status == 200 ? L"OK" : L"Bad Request"; }

std::wstring top_frame_only(std::string_view script) {
  return utf16(fill_placeholder(embedded::top_frame_only_js, "/*__VELMORA_TOP_FRAME_SCRIPT__*/", script));
}

// One line, naming nothing of what the page asked for: the address is the page's to choose.
void refused_private_navigation(const char* what) {
  std::fprintf(stderr, "velmora: a page tried to send %s to a page of the program; refused\n", what);
  std::fflush(stderr);
}

}  // namespace

WebView::WebView(WebViewSetup setup, CallChannel& channel, Failed failed)
    : setup_(std::move(setup)),
      channel_(channel),
      failed_(std::move(failed)),
      handovers_(setup_.modules, setup_.may_download),
      private_reach_(std::string(kPrivateOriginValue)) {}

WebView::~WebView() {
  self_.reset();
  if (controller_) controller_->Close();
}

void WebView::create(ICoreWebView2Environment* environment, HWND parent) {
  environment_ = environment;
  parent_ = parent;
  const auto weak = std::weak_ptr<WebView*>(self_);
  const HRESULT result = environment->CreateCoreWebView2Controller(
      parent, make_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                  IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                  [weak](HRESULT created, ICoreWebView2Controller* controller) -> HRESULT {
                    const std::shared_ptr<WebView*> alive = weak.lock();
                    return alive ? (*alive)->on_created(created, controller) : S_OK;
                  })
                  .Get());
  if (FAILED(result)) fail("cannot ask the engine for the web view", result);
}

void WebView::system_woke(SystemWake wake) {
  if (stream_keeper_) stream_keeper_->woke(wake);
}

void WebView::resize(const RECT& bounds) {
  if (controller_) controller_->put_Bounds(bounds);
}

void WebView::fail(std::string what, HRESULT result) {
  if (!failed_) return;
  const Failed failed = std::exchange(failed_, nullptr);
  failed(what + " (HRESULT " + hresult_text(result) + ")");
}

HRESULT WebView::on_created(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || controller == nullptr) {
    if (!retry_creation(result)) fail("the engine could not create the web view", FAILED(result) ? result : E_POINTER);
    return S_OK;
  }
  controller_ = controller;
  if (HRESULT view = controller_->get_CoreWebView2(&view_); FAILED(view) || !view_) {
    fail("the engine gave no web view", FAILED(view) ? view : E_POINTER);
    return S_OK;
  }
  RECT bounds{};
  GetClientRect(parent_, &bounds);
  controller_->put_Bounds(bounds);
  window_sync_.attach(controller_.Get(), parent_);

  if (HRESULT step = configure(); FAILED(step)) {
    fail("the engine refused the web view's settings", step);
  } else if (step = subscribe(); FAILED(step)) {
    fail("the engine refused a handler of the web view", step);
  } else if (step = setup_.view_made ? setup_.view_made(view_.Get()) : S_OK; FAILED(step)) {
    fail("the engine refused a handler of the web view", step);
  } else if (step = register_scripts_then_navigate(); FAILED(step)) {
    fail("the engine refused a page script", step);
  }
  return S_OK;
}

bool WebView::retry_creation(HRESULT result) {
  // "The app should retry CreateCoreWebView2Controller upon failure, unless the error code is
  // HRESULT_FROM_WIN32(ERROR_INVALID_STATE)", from a new environment, since a runtime update may
  // have removed the old one's version (WebView2.idl, CreateCoreWebView2Controller). Once.
  if (creation_retried_ || !setup_.fresh_environment || result == HRESULT_FROM_WIN32(ERROR_INVALID_STATE)) {
    return false;
  }
  creation_retried_ = true;
  setup_.fresh_environment([weak = std::weak_ptr<WebView*>(self_)](HRESULT made, ICoreWebView2Environment* environment) {
    const std::shared_ptr<WebView*> alive = weak.lock();
    if (!alive) return;
    if (FAILED(made) || environment == nullptr) {
      (*alive)->fail("the engine could not create the web view", FAILED(made) ? made : E_POINTER);
      return;
    }
    (*alive)->create(environment, (*alive)->parent_);
  });
  return true;
}

HRESULT WebView::configure() {
  ComPtr<ICoreWebView2Settings> settings;
  HRESULT result = view_->get_Settings(&settings);
  if (FAILED(result)) return result;
  if (result = settings->put_IsZoomControlEnabled(setup_.entry.zoomHotkeysEnabled ? TRUE : FALSE); FAILED(result)) {
    return result;
  }
  if (result = settings->put_IsWebMessageEnabled(TRUE); FAILED(result)) return result;
  // F12 and the context menu's Inspect open nothing in the shipped program, as on Linux.
  if (result = settings->put_AreDevToolsEnabled(FALSE); FAILED(result)) return result;
  // The browser's own keys go (reload comes back through browser_keys); the engine's error page
  // would flash before the offline page (with it off, a blank page does).
  settings->put_IsBuiltInErrorPageEnabled(FALSE);
  if (const auto settings3 = later_interface<ICoreWebView2Settings3>(settings.Get(), IID_ICoreWebView2Settings3)) {
    settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
  }
  if (setup_.entry.userAgent) {
    const auto settings2 = later_interface<ICoreWebView2Settings2>(settings.Get(), IID_ICoreWebView2Settings2);
    if (settings2) settings2->put_UserAgent(utf16(*setup_.entry.userAgent).c_str());
  }
  // Drops from other programs reach the page, where the drop script takes files for the host
  // (the windowed controller has no drop calls of its own: those are the composition
  // controller's). Whatever gets past it never replaces the page: navigations to files are
  // refused below.
  const auto controller4 = later_interface<ICoreWebView2Controller4>(controller_.Get(), IID_ICoreWebView2Controller4);
  if (controller4) controller4->put_AllowExternalDrop(TRUE);
  set_backdrop(system_app_theme());
  return S_OK;
}

// "The color WebView renders underneath all web content ... before the initial navigation or
// between navigations", and under pages with no background of their own (WebView2.idl,
// ICoreWebView2Controller2::DefaultBackgroundColor). Dark on a dark desktop until the station's
// site commits a page, so the window never flashes white; then the browser's white again, which
// a page without a background of its own was written against.
void WebView::set_backdrop(Theme theme) {
  if (const auto controller2 = later_interface<ICoreWebView2Controller2>(controller_.Get(), IID_ICoreWebView2Controller2)) {
    const BackdropColour colour = backdrop_for(theme);
    controller2->put_DefaultBackgroundColor({255, colour.red, colour.green, colour.blue});
  }
}

HRESULT WebView::on_content_loading(ICoreWebView2ContentLoadingEventArgs*) {
  if (!backdrop_dark_ || is_private_page(top_page(), kPrivateOriginValue)) return S_OK;
  backdrop_dark_ = false;
  set_backdrop(Theme::light);
  return S_OK;
}

HRESULT WebView::subscribe() {
  EventRegistrationToken token{};
  HRESULT result = add_private_origin_filter(view_.Get());
  if (FAILED(result)) return result;
  result = view_->add_WebResourceRequested(
      make_callback<ICoreWebView2WebResourceRequestedEventHandler>(
          IID_ICoreWebView2WebResourceRequestedEventHandler, guarded(self_, &WebView::serve_private_origin))
          .Get(),
      &token);
  if (FAILED(result)) return result;
  result = view_->add_WebMessageReceived(
      make_callback<ICoreWebView2WebMessageReceivedEventHandler>(
          IID_ICoreWebView2WebMessageReceivedEventHandler,
          [channel = &channel_](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
            channel->receive(sender, args);
            return S_OK;
          })
          .Get(),
      &token);
  if (FAILED(result)) return result;
  result = channel_.watch(view_.Get());
  if (FAILED(result)) return result;
  result = view_->add_NewWindowRequested(
      make_callback<ICoreWebView2NewWindowRequestedEventHandler>(IID_ICoreWebView2NewWindowRequestedEventHandler,
                                                                 guarded(self_, &WebView::refuse_new_window))
          .Get(),
      &token);
  if (FAILED(result)) return result;
  // Before the offline page's handler: that one tells a navigation refused here from a lost one.
  result = view_->add_NavigationStarting(
      make_callback<ICoreWebView2NavigationStartingEventHandler>(IID_ICoreWebView2NavigationStartingEventHandler,
                                                                 guarded(self_, &WebView::check_navigation))
          .Get(),
      &token);
  if (FAILED(result)) return result;
  result = controller_->add_AcceleratorKeyPressed(
      make_callback<ICoreWebView2AcceleratorKeyPressedEventHandler>(IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
                                                                    guarded(self_, &WebView::on_key))
          .Get(),
      &token);
  if (FAILED(result)) return result;
  result = view_->add_FrameNavigationStarting(
      make_callback<ICoreWebView2NavigationStartingEventHandler>(IID_ICoreWebView2NavigationStartingEventHandler,
                                                                 guarded(self_, &WebView::check_frame_navigation))
          .Get(),
      &token);
  if (FAILED(result)) return result;
  backdrop_dark_ = system_app_theme() == Theme::dark;
  result = view_->add_ContentLoading(
      make_callback<ICoreWebView2ContentLoadingEventHandler>(IID_ICoreWebView2ContentLoadingEventHandler,
                                                             guarded(self_, &WebView::on_content_loading))
          .Get(),
      &token);
  if (FAILED(result)) return result;
  offline_ = std::make_unique<OfflineFallback>(view_.Get(), program_navigation());
  result = offline_->subscribe();
  if (FAILED(result)) return result;
  if (setup_.drops) {
    dropped_files_ = std::make_unique<FileDropMessages>(setup_.drops, setup_.entry.label, setup_.invoke_key);
    result = dropped_files_->subscribe(view_.Get());
    if (FAILED(result)) return result;
  }
  if (!setup_.stream_keeper_script.empty()) {
    stream_keeper_ = std::make_unique<StreamKeeperHost>(setup_.stream_keeper_key, channel_.documents());
    result = stream_keeper_->subscribe(view_.Get());
    if (FAILED(result)) return result;
  }
  failures_ = std::make_unique<ProcessFailureWatch>(view_.Get(), setup_.recovery, setup_.engine_gone,
                                                    program_navigation());
  result = failures_->subscribe();
  if (FAILED(result)) return result;
  // Downloads came with a later interface; a runtime without it shows its own download UI.
  const auto view4 = later_interface<ICoreWebView2_4>(view_.Get(), IID_ICoreWebView2_4);
  if (view4) {
    result = view4->add_DownloadStarting(
        make_callback<ICoreWebView2DownloadStartingEventHandler>(IID_ICoreWebView2DownloadStartingEventHandler,
                                                                 guarded(self_, &WebView::refuse_download))
            .Get(),
        &token);
  }
  return result;
}

HRESULT WebView::register_scripts_then_navigate() {
  // The engine adds each script asynchronously; the first navigation waits for all of them, so
  // the start page already runs with the bridge.
  std::vector<std::wstring> scripts;
  for (const std::string& script : setup_.document_start_scripts) scripts.push_back(top_frame_only(script));
  if (!setup_.stream_keeper_script.empty()) scripts.push_back(utf16(setup_.stream_keeper_script));
  scripts_pending_ = scripts.size();
  const auto navigate = [](WebView& web_view) {
    const HRESULT result = web_view.navigate(web_view.setup_.start_address);
    if (FAILED(result)) web_view.fail("the engine refused the start address", result);
  };
  if (scripts_pending_ == 0) {
    navigate(*this);
    return S_OK;
  }
  const auto weak = std::weak_ptr<WebView*>(self_);
  for (const std::wstring& script : scripts) {
    const HRESULT result = view_->AddScriptToExecuteOnDocumentCreated(
        script.c_str(),
        make_callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
            [weak, navigate](HRESULT added, LPCWSTR) -> HRESULT {
              const std::shared_ptr<WebView*> alive = weak.lock();
              if (!alive) return S_OK;
              WebView& web_view = **alive;
              if (FAILED(added)) {
                web_view.fail("the engine refused a page script", added);
              } else if (--web_view.scripts_pending_ == 0) {
                navigate(web_view);
              }
              return S_OK;
            })
            .Get());
    if (FAILED(result)) return result;
  }
  return S_OK;
}

HRESULT WebView::serve_private_origin(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  LPWSTR raw_uri = nullptr;
  if (FAILED(args->get_Request(&request)) || FAILED(request->get_Uri(&raw_uri))) return S_OK;
  const std::string uri = take_engine_string(raw_uri);
  // The filter's wildcard is the engine's; only our label's hosts are ours to answer, and of them
  // only the private origin's own host is served. A look-alike is refused unserved: neither our
  // pages nor whatever the name would reach on this machine.
  if (!uri.starts_with(kPrivateLabelPrefix)) return S_OK;
  if (!is_private_origin_address(uri, kPrivateOriginValue)) {
    ComPtr<ICoreWebView2WebResourceResponse> refusal;
    if (SUCCEEDED(environment_->CreateWebResourceResponse(nullptr, 403, L"Forbidden", L"Content-Type: text/plain",
                                                          &refusal))) {
      args->put_Response(refusal.Get());
    }
    return S_OK;
  }

  answer_asset_request(setup_.assets, uri, kPrivateOriginValue, [&](AssetResponse response) {
    add_station_preconnect(response, kStationUrl);
    ComPtr<IStream> body;
    body.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(response.body.data()),
                                  static_cast<UINT>(response.body.size())));
    ComPtr<ICoreWebView2WebResourceResponse> answer;
    if (body && SUCCEEDED(environment_->CreateWebResourceResponse(body.Get(), response.status,
                                                                  reason_phrase(response.status),
                                                                  header_lines(response).c_str(), &answer))) {
      args->put_Response(answer.Get());
    }
  });
  return S_OK;
}

HRESULT WebView::refuse_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
  // The web view never opens a second window; the hand-over rule decides whether the address
  // goes to the system's handler. The engine reports the gesture; new windows may come from any
  // frame.
  args->put_Handled(TRUE);
  BOOL by_user = FALSE;
  LPWSTR raw_uri = nullptr;
  if (FAILED(args->get_IsUserInitiated(&by_user))) by_user = FALSE;
  if (FAILED(args->get_Uri(&raw_uri))) return S_OK;
  post_handover(HandoverKind::new_window, take_engine_string(raw_uri), by_user != FALSE, false);
  return S_OK;
}

HRESULT WebView::refuse_download(ICoreWebView2DownloadStartingEventArgs* args) {
  // Nothing is saved by the program: the address goes to the user's browser when the hand-over
  // rule allows. The engine's download says neither which frame started it nor whether a user
  // did. A navigation of the top document that turned into it says both (its IsUserInitiated);
  // one of a frame's says it came from a frame. With no navigation behind it (a link's download
  // attribute, "Save link as") it is the top document's own when its address is of that
  // document's origin; the engine reports no gesture for it, and the hand-over budget bounds it.
  args->put_Cancel(TRUE);
  args->put_Handled(TRUE);
  ComPtr<ICoreWebView2DownloadOperation> download;
  LPWSTR raw_uri = nullptr;
  if (FAILED(args->get_DownloadOperation(&download)) || !download || FAILED(download->get_Uri(&raw_uri))) {
    return S_OK;
  }
  std::string uri = take_engine_string(raw_uri);
  // A download ends the navigation it came from as failed; that is no lost station. The offline
  // page's retries never hand one over, or each retry would open the browser again.
  const DownloadSource source = offline_ ? offline_->download_starting(uri) : DownloadSource{};
  if (source.retry_of_ours) return S_OK;
  const std::string top = top_page();
  const bool frames = frame_navigations_.latest(uri).has_value();
  const bool top_document =
      source.from_navigation || (!frames && !is_private_page(top, kPrivateOriginValue) && same_origin(uri, top));
  const bool gesture = source.from_navigation ? source.by_user : top_document;
  post_handover(HandoverKind::download, std::move(uri), gesture, top_document);
  return S_OK;
}

void WebView::post_handover(HandoverKind kind, std::string address, bool user_gesture, bool from_top_document) {
  post_to_message_loop([weak = std::weak_ptr<WebView*>(self_), kind, address = std::move(address), user_gesture,
                        from_top_document, top = top_page()] {
    if (const std::shared_ptr<WebView*> alive = weak.lock()) {
      (*alive)->handovers_.hand_over({kind, address, user_gesture, from_top_document, top});
    }
  });
}

std::string WebView::top_page() const {
  LPWSTR raw_source = nullptr;
  return view_ && SUCCEEDED(view_->get_Source(&raw_source)) ? take_engine_string(raw_source) : std::string();
}

HRESULT WebView::navigate(const std::string& address) {
  private_reach_.program_navigates(address);
  return view_->Navigate(utf16(address).c_str());
}

ProgramNavigation WebView::program_navigation() {
  return [weak = std::weak_ptr<WebView*>(self_)](const std::string& address) {
    const std::shared_ptr<WebView*> alive = weak.lock();
    return alive ? (*alive)->navigate(address) : E_ABORT;
  };
}

HRESULT WebView::check_navigation(ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR raw_uri = nullptr;
  if (FAILED(args->get_Uri(&raw_uri))) {
    args->put_Cancel(TRUE);
    return S_OK;
  }
  std::string uri = take_engine_string(raw_uri);
  // A redirect the engine cannot confirm as none counts as one: it may not enter our origin.
  BOOL redirected = TRUE;
  if (FAILED(args->get_IsRedirected(&redirected))) redirected = TRUE;
  if (!private_reach_.top_may_go(uri, top_page(), redirected != FALSE)) {
    args->put_Cancel(TRUE);
    refused_private_navigation("the window");
    return S_OK;
  }
  // The mouse's Back and Forward buttons reach the engine as no key: a step through the history
  // that the user asked for goes nowhere, as the keys do (browser_keys.hpp).
  if (is_users_history_step(args)) {
    args->put_Cancel(TRUE);
    return S_OK;
  }
  // A file dropped onto the view would replace the page with the file; no page of ours is a file.
  for (char& letter : uri) letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  if (uri.starts_with("file:")) args->put_Cancel(TRUE);
  return S_OK;
}

HRESULT WebView::on_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
  COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
  UINT virtual_key = 0;
  if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&virtual_key))) return S_OK;
  // Alt turns a key into a system key; both kinds of press count, releases are only swallowed
  // with their press.
  const bool press = kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN || kind == COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN;
  const BrowserKeyAction action =
      browser_key_action(browser_key_of(virtual_key), {held(VK_CONTROL), held(VK_MENU), held(VK_SHIFT)});
  if (action == BrowserKeyAction::page) return S_OK;
  // "It is recommended to run Handled(TRUE) as early as are able": the browser process waits.
  args->put_Handled(TRUE);
  if (press && action == BrowserKeyAction::reload) view_->Reload();
  return S_OK;
}

HRESULT WebView::check_frame_navigation(ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR raw_uri = nullptr;
  if (FAILED(args->get_Uri(&raw_uri))) {
    args->put_Cancel(TRUE);
    return S_OK;
  }
  std::string uri = take_engine_string(raw_uri);
  if (!private_reach_.frame_may_go(uri, top_page())) {
    args->put_Cancel(TRUE);
    refused_private_navigation("a frame");
    return S_OK;
  }
  // A download it turns into is the frame's, whatever its address.
  frame_navigations_.note(uri, true);
  return S_OK;
}

}  // namespace velmora
