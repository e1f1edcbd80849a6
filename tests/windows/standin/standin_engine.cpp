// A stand-in for the WebView2 engine, built as the loader library (WebView2Loader.dll) for the
// tests only: the real engine runtime cannot be installed under Wine. It implements the few
// interfaces the window shell uses, writes what the shell asks of them to a record (one JSON
// object a line, at the path in VELMORA_STANDIN_RECORD), and then plays the engine's side of a
// short scenario: the start page's requests, navigations, page messages (calls of the program's
// command and of the shell's modules, events among them), a new-window request and a download.
// Everything runs on the shell's thread, through its message loop, as the real engine's callbacks
// do.
#include "engine_stubs.hpp"
#include "shell/win32/com_object.hpp"

#include <nlohmann/json.hpp>

#include <windows.h>
#include <shlwapi.h>
#include <shobjidl.h>
#include <netlistmgr.h>
#include <ocidl.h>
#include <olectl.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

std::string utf8(const wchar_t* text) {
  if (text == nullptr) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::wstring utf16(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

LPWSTR engine_string(const std::string& text) {
  const std::wstring wide = utf16(text);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
  wcscpy(copy, wide.c_str());
  return copy;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void record(nlohmann::json entry) {
  static FILE* out = [] {
    const std::string path = environment("VELMORA_STANDIN_RECORD");
    return path.empty() ? nullptr : std::fopen(path.c_str(), "ab");
  }();
  if (out == nullptr) return;
  const std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

// Later, on the shell's thread, through its message loop: the engine answers asynchronously.
std::deque<std::function<void()>>& tasks() {
  static std::deque<std::function<void()>> queue;
  return queue;
}

void CALLBACK run_task(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (tasks().empty()) return;
  std::function<void()> task = std::move(tasks().front());
  tasks().pop_front();
  task();
}

void later(std::function<void()> task) {
  tasks().push_back(std::move(task));
  SetTimer(nullptr, 0, 1, run_task);
}

using velmora::ComObject;

// CopyTo would need __uuidof, which mingw-w64 lacks for the SDK's interfaces.
template <class Interface, class Object>
HRESULT hand_out(const ComPtr<Object>& object, Interface** out) {
  *out = object.Get();
  object->AddRef();
  return S_OK;
}

template <class Object, class... Args>
ComPtr<Object> make(Args&&... args) {
  ComPtr<Object> object;
  object.Attach(new Object(std::forward<Args>(args)...));
  return object;
}

class Settings final : public ComObject<StubICoreWebView2Settings> {
 public:
  Settings() : ComObject({&IID_ICoreWebView2Settings}) {}
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) override {
    record({{"event", "zoom_control"}, {"enabled", enabled != FALSE}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) override {
    record({{"event", "web_messages"}, {"enabled", enabled != FALSE}});
    return S_OK;
  }
  // WebView2.idl, ICoreWebView2Settings::AreDevToolsEnabled: "whether the user is able to use the
  // context menu or keyboard shortcuts to open the DevTools window. The default value is TRUE."
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) override {
    record({{"event", "dev_tools"}, {"enabled", enabled != FALSE}});
    return S_OK;
  }
};

class Request final : public ComObject<StubICoreWebView2WebResourceRequest> {
 public:
  explicit Request(std::string uri) : ComObject({&IID_ICoreWebView2WebResourceRequest}), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = engine_string(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    *method = engine_string("GET");
    return S_OK;
  }

 private:
  std::string uri_;
};

class Response final : public ComObject<StubICoreWebView2WebResourceResponse> {
 public:
  Response(IStream* body, int status, std::string reason, std::string headers)
      : ComObject({&IID_ICoreWebView2WebResourceResponse}), body_(body), status_(status), reason_(std::move(reason)),
        headers_(std::move(headers)) {}

  nlohmann::json describe() const {
    std::string bytes;
    if (body_) {
      char chunk[4096];
      ULONG got = 0;
      while (SUCCEEDED(body_->Read(chunk, sizeof chunk, &got)) && got > 0) bytes.append(chunk, got);
    }
    return {{"status", status_}, {"reason", reason_}, {"headers", headers_}, {"body", bytes}};
  }

 private:
  ComPtr<IStream> body_;
  int status_;
  std::string reason_;
  std::string headers_;
};

class ResourceRequestedArgs final : public ComObject<StubICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit ResourceRequestedArgs(std::string uri)
      : ComObject({&IID_ICoreWebView2WebResourceRequestedEventArgs}), request_(make<Request>(std::move(uri))) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    return hand_out(request_, request);
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    response_ = static_cast<Response*>(response);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
    *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
    return S_OK;
  }
  ComPtr<Response> response_;

 private:
  ComPtr<Request> request_;
};

class MessageArgs final : public ComObject<StubICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::string source, std::string text)
      : ComObject({&IID_ICoreWebView2WebMessageReceivedEventArgs}), source_(std::move(source)), text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    *source = engine_string(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    *text = engine_string(text_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    *json = engine_string(nlohmann::json(text_).dump());
    return S_OK;
  }

 private:
  std::string source_;
  std::string text_;
};

class NewWindowArgs final : public ComObject<StubICoreWebView2NewWindowRequestedEventArgs> {
 public:
  NewWindowArgs(std::string uri, bool by_user)
      : ComObject({&IID_ICoreWebView2NewWindowRequestedEventArgs}), uri_(std::move(uri)), by_user_(by_user) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = engine_string(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override {
    new_window_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    *handled = handled_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* by_user) override {
    *by_user = by_user_;
    return S_OK;
  }
  std::string uri_;
  bool by_user_;
  bool handled_ = false;
  bool new_window_ = false;
};

class NavigationArgs final : public ComObject<StubICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationArgs(std::string uri, UINT64 id)
      : ComObject({&IID_ICoreWebView2NavigationStartingEventArgs}), uri_(std::move(uri)), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = engine_string(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    *id = id_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* by_user) override {
    *by_user = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    *cancel = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel != FALSE;
    return S_OK;
  }
  std::string uri_;
  UINT64 id_;
  bool cancel_ = false;
};

// How a navigation ended; the HTTP status comes with the later interface.
class CompletedArgs final : public ComObject<StubICoreWebView2NavigationCompletedEventArgs2> {
 public:
  CompletedArgs(UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status)
      : ComObject({&IID_ICoreWebView2NavigationCompletedEventArgs, &IID_ICoreWebView2NavigationCompletedEventArgs2}),
        id_(id), success_(success), status_(status), http_status_(http_status) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
    *success = success_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    *status = status_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    *id = id_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* status) override {
    *status = http_status_;
    return S_OK;
  }

 private:
  UINT64 id_;
  bool success_;
  COREWEBVIEW2_WEB_ERROR_STATUS status_;
  int http_status_;
};

class ContentLoadingArgs final : public ComObject<StubICoreWebView2ContentLoadingEventArgs> {
 public:
  ContentLoadingArgs() : ComObject({&IID_ICoreWebView2ContentLoadingEventArgs}) {}
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* error_page) override {
    *error_page = FALSE;
    return S_OK;
  }
};

// One ProcessFailed event: which process, and why (the second interface's reason).
class ProcessFailedArgs final : public ComObject<StubICoreWebView2ProcessFailedEventArgs2> {
 public:
  ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind, COREWEBVIEW2_PROCESS_FAILED_REASON reason)
      : ComObject({&IID_ICoreWebView2ProcessFailedEventArgs, &IID_ICoreWebView2ProcessFailedEventArgs2}),
        kind_(kind), reason_(reason) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* reason) override {
    *reason = reason_;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
  COREWEBVIEW2_PROCESS_FAILED_REASON reason_;
};

class Download final : public ComObject<StubICoreWebView2DownloadOperation> {
 public:
  explicit Download(std::string uri) : ComObject({&IID_ICoreWebView2DownloadOperation}), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = engine_string(uri_);
    return S_OK;
  }

 private:
  std::string uri_;
};

class DownloadArgs final : public ComObject<StubICoreWebView2DownloadStartingEventArgs> {
 public:
  explicit DownloadArgs(std::string uri)
      : ComObject({&IID_ICoreWebView2DownloadStartingEventArgs}), download_(make<Download>(std::move(uri))) {}
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** download) override {
    return hand_out(download_, download);
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    *cancel = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override { return S_OK; }
  bool cancel_ = false;

 private:
  ComPtr<Download> download_;
};

// The system's network list manager as the stand-in plays it, registered in the program's
// process in place of the system's (which under Wine never reports a change): its connectivity
// is the scenario's, and it calls the shell's sink when the scenario says the network changed.
class ConnectionPoint final : public ComObject<IConnectionPoint> {
 public:
  ConnectionPoint() : ComObject({&IID_IConnectionPoint}) {}
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    sink->QueryInterface(IID_INetworkListManagerEvents, reinterpret_cast<void**>(sink_.ReleaseAndGetAddressOf()));
    *cookie = 1;
    record({{"event", "network_advised"}, {"sink", sink_ != nullptr}});
    return sink_ ? S_OK : E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override {
    sink_.Reset();
    record({{"event", "network_unadvised"}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }
  ComPtr<INetworkListManagerEvents> sink_;
};

class ConnectionPoints final : public ComObject<IConnectionPointContainer> {
 public:
  explicit ConnectionPoints(ComPtr<ConnectionPoint> point)
      : ComObject({&IID_IConnectionPointContainer}), point_(std::move(point)) {}
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID id, IConnectionPoint** point) override {
    if (!IsEqualIID(id, IID_INetworkListManagerEvents)) return CONNECT_E_NOCONNECTION;
    return hand_out(point_, point);
  }

 private:
  ComPtr<ConnectionPoint> point_;
};

class NetworkList final : public ComObject<INetworkListManager> {
 public:
  NetworkList()
      : ComObject({&IID_INetworkListManager, &IID_IDispatch}), point_(make<ConnectionPoint>()),
        points_(make<ConnectionPoints>(point_)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID asked, void** object) override {
    if (object != nullptr && IsEqualIID(asked, IID_IConnectionPointContainer)) return hand_out(points_, reinterpret_cast<IConnectionPointContainer**>(object));
    return ComObject::QueryInterface(asked, object);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetNetworks(NLM_ENUM_NETWORK, IEnumNetworks**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNetwork(GUID, INetwork**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNetworkConnections(IEnumNetworkConnections**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNetworkConnection(GUID, INetworkConnection**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsConnectedToInternet(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsConnected(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetConnectivity(NLM_CONNECTIVITY* connectivity) override {
    *connectivity = connectivity_;
    return S_OK;
  }

  // The system's report of a change, as it reaches the shell's sink.
  void change(NLM_CONNECTIVITY connectivity) {
    connectivity_ = connectivity;
    record({{"event", "network_changed"}, {"connectivity", static_cast<int>(connectivity)}});
    if (point_->sink_) point_->sink_->ConnectivityChanged(connectivity);
  }

 private:
  NLM_CONNECTIVITY connectivity_ = NLM_CONNECTIVITY_DISCONNECTED;
  ComPtr<ConnectionPoint> point_;
  ComPtr<ConnectionPoints> points_;
};

class NetworkListFactory final : public ComObject<IClassFactory> {
 public:
  NetworkListFactory() : ComObject({&IID_IClassFactory}) {}
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID id, void** object) override {
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return network_list()->QueryInterface(id, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  static const ComPtr<NetworkList>& network_list() {
    static const ComPtr<NetworkList> list = make<NetworkList>();
    return list;
  }
};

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

bool matches(const std::wstring& filter, const std::string& uri) {
  return PathMatchSpecW(utf16(uri).c_str(), filter.c_str()) != FALSE;
}

// The runtime the scenario asks for: by default one with ICoreWebView2_22 (1.0.2849 and later),
// with VELMORA_STANDIN_RUNTIME=before-22 an older one. The interfaces between _4 and _22 are not
// offered: the shell asks for none of them.
bool offers_view22() { return environment("VELMORA_STANDIN_RUNTIME") != "before-22"; }

std::initializer_list<const IID*> view_interfaces() {
  static const std::initializer_list<const IID*> older = {&IID_ICoreWebView2, &IID_ICoreWebView2_2,
                                                          &IID_ICoreWebView2_3, &IID_ICoreWebView2_4};
  static const std::initializer_list<const IID*> later = {&IID_ICoreWebView2, &IID_ICoreWebView2_2,
                                                          &IID_ICoreWebView2_3, &IID_ICoreWebView2_4,
                                                          &IID_ICoreWebView2_22};
  return offers_view22() ? later : older;
}

class View final : public ComObject<StubICoreWebView2_22> {
 public:
  View() : ComObject(view_interfaces()), settings_(make<Settings>()) {}

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override { return hand_out(settings_, settings); }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
    // A closed web view answers nothing any more (WebView2.idl, ICoreWebView2Controller::Close).
    if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    *uri = engine_string(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    scripts_.push_back(utf8(script));
    record({{"event", "script"}, {"source", scripts_.back()}});
    ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> done(handler);
    const std::wstring id = L"script-" + std::to_wstring(scripts_.size());
    later([done, id] { done->Invoke(S_OK, id.c_str()); });
    return S_OK;
  }
  // WebView2.idl, ICoreWebView2::AddWebResourceRequestedFilter: "does not behave as expected for
  // iframes. It will cause the WebResourceRequested event to fire only for the main frame and its
  // same-origin iframes."
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    filters_.emplace_back(uri);
    record({{"event", "filter"}, {"uri", utf8(uri)}, {"context", static_cast<int>(context)}});
    return S_OK;
  }
  // WebView2.idl, ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds: "returns
  // E_INVALIDARG if requestSourceKinds equals to zero"; with the DOCUMENT kind, requests "from main
  // page including dedicated workers, iframes" (COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS).
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override {
    if (kinds == COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_NONE) return E_INVALIDARG;
    filters_.emplace_back(uri);
    every_frame_ = every_frame_ || (kinds & COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT) != 0;
    record({{"event", "filter"}, {"uri", utf8(uri)}, {"context", static_cast<int>(context)},
            {"source_kinds", static_cast<int>(kinds)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    record({{"event", "navigate"}, {"uri", utf8(uri)}});
    if (played_) {
      offline_page_ = utf8(uri);
      navigate_to(offline_page_);
      return S_OK;
    }
    played_ = true;
    source_ = utf8(uri);
    later([this] {
      const std::string scenario = environment("VELMORA_STANDIN_SCENARIO");
      if (scenario == "offline") {
        play_offline();
      } else if (scenario == "process_failed") {
        play_process_failed();
      } else {
        play();
      }
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    record({{"event", "posted"}, {"to", source_}, {"json", nlohmann::json::parse(utf8(json))}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    const std::string source = utf8(script);
    record({{"event", "executed"}, {"in", source_}, {"script", source}});
    // The one script form the stand-in runs: `location.replace("…");` then a last value.
    const std::string call = "location.replace(";
    const std::size_t end = source.find(");");
    std::string result = "null";
    HRESULT ran = S_OK;
    if (refuse_scripts_) {
      ran = E_FAIL;
    } else if (source.starts_with(call) && end != std::string::npos) {
      navigate_to(nlohmann::json::parse(source.substr(call.size(), end - call.size())).get<std::string>());
      result = source.substr(end + 2, source.size() - end - 3);
    }
    if (handler != nullptr) {
      ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> done(handler);
      later([done, ran, result] { done->Invoke(ran, ran == S_OK ? utf16(result).c_str() : nullptr); });
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                      EventRegistrationToken* token) override {
    return resource_requested_.add(handler, token, "WebResourceRequested");
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                    EventRegistrationToken* token) override {
    return message_received_.add(handler, token, "WebMessageReceived");
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                    EventRegistrationToken* token) override {
    return new_window_requested_.add(handler, token, "NewWindowRequested");
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                    EventRegistrationToken* token) override {
    return navigation_starting_.add(handler, token, "NavigationStarting");
  }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
    return navigation_completed_.add(handler, token, "NavigationCompleted");
  }
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                  EventRegistrationToken* token) override {
    return download_starting_.add(handler, token, "DownloadStarting");
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                EventRegistrationToken* token) override {
    return content_loading_.add(handler, token, "ContentLoading");
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                               EventRegistrationToken* token) override {
    return process_failed_.add(handler, token, "ProcessFailed");
  }
  HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler*, EventRegistrationToken* token) override {
    // A frame's own messages reach only handlers subscribed through its frame object.
    frames_watched_ = true;
    token->value = 1;
    record({{"event", "subscribed"}, {"to", "FrameCreated"}});
    return S_OK;
  }

  ComPtr<ICoreWebView2Environment> environment_;
  bool closed_ = false;

 private:
  // A request of the top document, or of a frame of another origin inside it, which only a filter
  // added with the DOCUMENT source kind covers (see the filter calls above).
  void request(const std::string& uri, bool from_other_origin_frame = false) {
    bool filtered = false;
    for (const std::wstring& filter : filters_) filtered = filtered || matches(filter, uri);
    if (!filtered || (from_other_origin_frame && !every_frame_)) {
      record({{"event", "unfiltered"}, {"uri", uri}, {"other_origin_frame", from_other_origin_frame}});
      return;
    }
    auto args = make<ResourceRequestedArgs>(uri);
    for (auto& handler : resource_requested_.list) handler->Invoke(this, args.Get());
    nlohmann::json entry = {{"event", from_other_origin_frame ? "frame_response" : "response"}, {"uri", uri}};
    if (args->response_) entry["response"] = args->response_->describe();
    record(entry);
  }

  // A navigation that succeeds unless `status` says otherwise. A failed one leaves the page
  // where it was, and the shell's own navigations follow as further ones.
  void navigate_to(const std::string& uri, COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN,
                   bool fails = false, int http_status = 0) {
    const UINT64 id = ++navigation_id_;
    auto args = make<NavigationArgs>(uri, id);
    for (auto& handler : navigation_starting_.list) handler->Invoke(this, args.Get());
    record({{"event", "navigation"}, {"uri", uri}, {"cancelled", args->cancel_}, {"fails", fails}});
    if (args->cancel_) return;
    if (!fails) {
      source_ = uri;
      content_loading();
    }
    auto completed = make<CompletedArgs>(id, !fails, status, http_status);
    for (auto& handler : navigation_completed_.list) handler->Invoke(this, completed.Get());
  }

  void fail(const std::string& uri, COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status = 0) {
    navigate_to(uri, status, true, http_status);
  }

  // Steps one after the other through the message loop, as the engine's events come.
  void then(std::deque<std::function<void()>> steps) {
    if (steps.empty() || closed_) return;
    std::function<void()> step = std::move(steps.front());
    steps.pop_front();
    step();
    later([this, steps] { then(steps); });
  }

  // Failed navigations to the station: from the start page, from the offline page (three times:
  // gone network, certificate, an answer of the server, cancelled), of the offline page itself,
  // from a page of the station, with the network's reports, and one where the page refuses to
  // run the shell's script.
  void play_offline() {
    const std::string station = environment("VELMORA_STANDIN_STATION");
    const auto mark = [](const char* step) { return [step] { record({{"event", "step"}, {"name", step}}); }; };
    then({
        mark("from the start page"),
        [this, station] { fail(station, COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED); },
        mark("the retry fails"),
        [this, station] { fail(station, COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED); },
        mark("certificate"),
        [this, station] { fail(station, COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED); },
        mark("the server answers"),
        [this, station] { fail(station, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 503); },
        mark("cancelled"),
        [this, station] { fail(station, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED); },
        mark("a private page fails"),
        [this] { fail(source_, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT); },
        mark("from the station"),
        [this, station] { navigate_to(station); },
        [this, station] { fail(station + "next", COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT); },
        mark("network still gone"),
        [] { NetworkListFactory::network_list()->change(NLM_CONNECTIVITY_IPV4_NOTRAFFIC); },
        mark("network back"),
        [] { NetworkListFactory::network_list()->change(NLM_CONNECTIVITY_IPV4_INTERNET); },
        mark("network back on the station"),
        [this, station] { navigate_to(station); },
        [] { NetworkListFactory::network_list()->change(NLM_CONNECTIVITY_IPV4_LOCALNETWORK); },
        [this] { navigate_to(offline_page_); },
        mark("script refused"),
        [this, station] {
          refuse_scripts_ = true;
          fail(station, COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT);
        },
        [this] { record({{"event", "done"}, {"source", source_}}); },
    });
  }

  // WebView2.idl, ICoreWebView2::add_ProcessFailed and COREWEBVIEW2_PROCESS_FAILED_KIND: the event
  // comes on the web view's thread for each process of its group that ended or hangs. With the
  // browser process the web view "automatically moves to the Closed state" (every later call
  // fails) and the reason is always _UNEXPECTED; a hanging main-frame renderer is reported with
  // _UNRESPONSIVE. The environment's BrowserProcessExited, which follows, is not modelled: the shell
  // does not listen to it.
  void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind, COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) closed_ = true;
    record({{"event", "process_failed"}, {"kind", static_cast<int>(kind)}, {"reason", static_cast<int>(reason)}});
    auto args = make<ProcessFailedArgs>(kind, reason);
    for (auto& handler : process_failed_.list) handler->Invoke(this, args.Get());
  }

  // Processes of the engine end while the station plays: helpers and a frame's renderer (nothing
  // for the window to do), the page's renderer three times (reloads, then the loop guard), the
  // browser process (a new web view in the window), and in that new web view the browser process
  // once more. The count of web views made is the engine's, across them.
  void play_process_failed() {
    static int views_made = 0;
    const std::string station = environment("VELMORA_STANDIN_STATION");
    const auto mark = [](const char* step) { return [step] { record({{"event", "step"}, {"name", step}}); }; };
    if (++views_made > 1) {
      then({
          mark("the rebuilt view starts"),
          [this] { content_loading(); },
          mark("the browser process exits again"),
          [this] {
            process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
                           COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED);
          },
      });
      return;
    }
    then({
        [this, station] { navigate_to(station); },
        mark("helpers"),
        [this] {
          process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
          process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED,
                         COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED);
        },
        mark("a frame's renderer"),
        [this] {
          process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED,
                         COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
        },
        mark("the renderer exits"),
        [this] {
          process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                         COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY);
        },
        mark("the renderer hangs"),
        [this] {
          process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                         COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE);
        },
        mark("the renderer exits again"),
        [this] {
          process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                         COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
        },
        mark("the browser process exits"),
        [this] {
          process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
                         COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED);
        },
    });
  }

  void content_loading() {
    auto args = make<ContentLoadingArgs>();
    for (auto& handler : content_loading_.list) handler->Invoke(this, args.Get());
  }

  void message(const std::string& from, const nlohmann::json& call) {
    auto args = make<MessageArgs>(from, call.is_string() ? call.get<std::string>() : call.dump());
    record({{"event", "message"}, {"from", from}});
    for (auto& handler : message_received_.list) handler->Invoke(this, args.Get());
  }

  std::string invoke_key() const {
    const std::string marker = "\"invokeKey\":\"";
    for (const std::string& script : scripts_) {
      const std::size_t at = script.find(marker);
      if (at != std::string::npos) return script.substr(at + marker.size(), 20);
    }
    return {};
  }

  nlohmann::json call(const char* cmd, nlohmann::json payload, std::uint32_t id, const std::string& key) const {
    return {{"invokeKey", key}, {"cmd", cmd}, {"callback", id}, {"error", id + 1}, {"options", nullptr},
            {"payload", payload.dump()}};
  }

  // A call whose arguments are raw bytes, as the transport posts them: base64, the command's other
  // arguments in the options' headers.
  nlohmann::json bytes_call(const char* cmd, const char* base64, const nlohmann::json& headers, std::uint32_t id,
                            const std::string& key) const {
    return {{"invokeKey", key}, {"cmd", cmd}, {"callback", id}, {"error", id + 1},
            {"options", nlohmann::json{{"headers", headers}}.dump()}, {"bytes", base64}};
  }

  // The engine's side of one visit: the start page and its script are fetched, the page calls
  // (the program's command and the shell's modules) and listens to an event, the window goes on
  // to the station, which calls too; then another site's page, a frame of another site, a link to
  // a new window, a download and a dropped file.
  void play() {
    if (closed_) return;
    const std::string station = environment("VELMORA_STANDIN_STATION");
    const std::string key = invoke_key();
    content_loading();
    request(source_);
    request("http://velmora.localhost/assets/index-DdG3jFR9.js?v=2");
    request("https://elsewhere.example/index.html");
    // A frame of another site on the start page, with a script of the private origin.
    request("http://velmora.localhost/assets/index-DdG3jFR9.js", true);

    message(source_, call("greet", {{"name", "Ada"}}, 10, key));
    message(source_, call("greet", {{"name", "Eve"}}, 20, "wrong-key-0000000000"));
    message(source_, "not a call");

    // The shell's modules, answered from the real window; an event the page listens to, with a
    // payload that must reach it intact, and one that nobody hears once the page has gone.
    message(source_, call("plugin:app|name", nlohmann::json::object(), 50, key));
    std::uint32_t id = 51;
    for (const char* query : {"title", "is_maximized", "is_visible", "is_decorated", "scale_factor", "inner_size",
                              "outer_size", "inner_position", "theme", "current_monitor"}) {
      message(source_, call(("plugin:window|" + std::string(query)).c_str(), nlohmann::json::object(), id++, key));
    }
    message(source_, call("plugin:window|available_monitors", nlohmann::json::object(), 70, key));
    message(source_, call("plugin:window|cursor_position", nlohmann::json::object(), 71, key));
    message(source_, call("plugin:window|title", {{"label", "elsewhere"}}, 72, key));
    // A picture of one pixel sent as raw bytes, and its pixels asked back.
    message(source_, bytes_call("plugin:image|new", "AQIDBA==", {{"width", 1}, {"height", 1}}, 90, key));
    message(source_, call("plugin:image|rgba", {{"rid", 1}}, 92, key));
    const nlohmann::json payload = {
        {"title", "\"Ода\" \\ </script><script>alert(1)</script> \u2028\u2029 ${x} `y` ' \n"}};
    record({{"event", "emitting"}, {"payload", payload}});
    message(source_, call("plugin:event|listen", {{"event", "now-playing"}, {"handler", 7}}, 80, key));
    message(source_, call("plugin:event|emit", {{"event", "now-playing"}, {"payload", payload}}, 81, key));

    navigate_to(station);
    message(station, call("plugin:event|emit", {{"event", "now-playing"}, {"payload", payload}}, 82, key));

    message(station, call("plugin:shell|open", {{"path", "https://x"}}, 30, key));

    navigate_to("https://elsewhere.example/");
    message("https://elsewhere.example/", call("plugin:shell|open", {{"path", "https://x"}}, 40, key));
    navigate_to(station);
    // The station's page holds a frame of another site, which posts a message of its own.
    record({{"event", "frame_message"}, {"delivered", frames_watched_}});

    auto by_user = make<NewWindowArgs>("https://x", true);
    auto by_script = make<NewWindowArgs>("https://y", false);
    for (auto* args : {by_user.Get(), by_script.Get()}) {
      for (auto& handler : new_window_requested_.list) handler->Invoke(this, args);
      record({{"event", "new_window"}, {"uri", args->uri_}, {"by_user", args->by_user_}, {"handled", args->handled_},
              {"opened_window", args->new_window_}});
    }
    auto download = make<DownloadArgs>("https://x");
    for (auto& handler : download_starting_.list) handler->Invoke(this, download.Get());
    record({{"event", "download"}, {"cancelled", download->cancel_}});

    navigate_to("file:///C:/users/listener/Music/song.mp3");
    record({{"event", "done"}, {"source", source_}});
  }

  ComPtr<Settings> settings_;
  std::string source_;
  std::vector<std::string> scripts_;
  std::vector<std::wstring> filters_;
  bool frames_watched_ = false;
  bool every_frame_ = false;
  bool played_ = false;
  std::string offline_page_;
  bool refuse_scripts_ = false;
  UINT64 navigation_id_ = 0;
  Handlers<ICoreWebView2WebResourceRequestedEventHandler> resource_requested_;
  Handlers<ICoreWebView2WebMessageReceivedEventHandler> message_received_;
  Handlers<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested_;
  Handlers<ICoreWebView2NavigationStartingEventHandler> navigation_starting_;
  Handlers<ICoreWebView2DownloadStartingEventHandler> download_starting_;
  Handlers<ICoreWebView2NavigationCompletedEventHandler> navigation_completed_;
  Handlers<ICoreWebView2ContentLoadingEventHandler> content_loading_;
  Handlers<ICoreWebView2ProcessFailedEventHandler> process_failed_;
};

class Controller final : public ComObject<StubICoreWebView2Controller4> {
 public:
  Controller(ComPtr<View> view, HWND parent)
      : ComObject({&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2, &IID_ICoreWebView2Controller3,
             &IID_ICoreWebView2Controller4}),
        view_(std::move(view)), parent_(parent) {}
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    *view = view_.Get();
    view_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    record({{"event", "bounds"}, {"width", bounds.right - bounds.left}, {"height", bounds.bottom - bounds.top}});
    return S_OK;
  }
  // WebView2.idl, ICoreWebView2Controller::IsVisible: "WebView2 as a child window does not get
  // window messages when the top window is minimized or restored", so the host sets it FALSE on
  // SIZE_MINIMIZED and TRUE on SIZE_RESTORED; hidden, the page is "not rendered" and throttled.
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    record({{"event", "visible"}, {"visible", visible != FALSE}});
    return S_OK;
  }
  // WebView2.idl, ICoreWebView2Controller::MoveFocus: "WebView gets focus"; the engine's child
  // window takes the keyboard focus from its parent. For the Programmatic reason, "focus is set to
  // previously focused element or the default element".
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    record({{"event", "move_focus"}, {"reason", static_cast<int>(reason)}});
    return S_OK;
  }
  // WebView2.idl, ICoreWebView2Controller::NotifyParentWindowPositionChanged: "tells WebView that
  // the main WebView parent (or any ancestor) HWND moved", separate from Bounds.
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    RECT frame{};
    GetWindowRect(parent_, &frame);
    record({{"event", "parent_moved"}, {"left", frame.left}, {"top", frame.top}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override {
    record({{"event", "external_drop"}, {"allowed", allow != FALSE}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    view_->closed_ = true;
    record({{"event", "closed"}});
    return S_OK;
  }

 private:
  ComPtr<View> view_;
  HWND parent_;
};

class Environment final : public ComObject<StubICoreWebView2Environment> {
 public:
  Environment() : ComObject({&IID_ICoreWebView2Environment}) {}
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    // The window's title-bar icon, seen from inside its process.
    int icon_width = 0;
    if (auto* small = reinterpret_cast<HICON>(SendMessageW(parent, WM_GETICON, ICON_SMALL, 0))) {
      ICONINFO info{};
      if (GetIconInfo(small, &info)) {
        BITMAP color{};
        GetObjectW(info.hbmColor, sizeof color, &color);
        icon_width = color.bmWidth;
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
      }
    }
    record({{"event", "create_controller"}, {"parent_is_window", IsWindow(parent) != FALSE},
            {"small_icon_width", icon_width}, {"large_icon", SendMessageW(parent, WM_GETICON, ICON_BIG, 0) != 0},
            {"parent_visible", IsWindowVisible(parent) != FALSE}});
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> done(handler);
    ComPtr<ICoreWebView2Environment> self(this);
    later([done, self, parent] {
      // A set-up failure of the engine's own, on request: the GPU process died, say.
      if (environment("VELMORA_STANDIN_FAIL") == "controller") {
        done->Invoke(HRESULT_FROM_WIN32(ERROR_INVALID_STATE), nullptr);
        return;
      }
      auto view = make<View>();
      view->environment_ = self;
      auto controller = make<Controller>(view, parent);
      done->Invoke(S_OK, controller.Get());
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* body, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override {
    auto answer = make<Response>(body, status, utf8(reason), utf8(headers));
    *response = answer.Detach();
    return S_OK;
  }
};

// How long the process had run when the shell called the engine: the start-up cost of the
// program's own code, with the system's process start, for the start-up benchmark.
double milliseconds_since_process_start() {
  FILETIME created{}, exited{}, kernel{}, user{}, now{};
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  GetSystemTimePreciseAsFileTime(&now);
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return static_cast<double>(ticks(now) - ticks(created)) / 10'000.0;
}

std::string option(ICoreWebView2EnvironmentOptions* options, HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*)) {
  LPWSTR value = nullptr;
  if (options == nullptr || FAILED((options->*get)(&value))) return "<failed>";
  std::string text = utf8(value);
  CoTaskMemFree(value);
  return text;
}

// The process's taskbar identity, as the shell set it before its first window.
std::string app_user_model_id() {
  PWSTR id = nullptr;
  if (FAILED(GetCurrentProcessExplicitAppUserModelID(&id))) return "<none>";
  std::string text = utf8(id);
  CoTaskMemFree(id);
  return text;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  const double since_start = milliseconds_since_process_start();
  record({{"event", "create_environment"},
          {"since_process_start_ms", since_start},
          {"browser_folder", browser_folder != nullptr ? nlohmann::json(utf8(browser_folder)) : nlohmann::json()},
          {"user_data_folder", utf8(user_data_folder)},
          {"browser_arguments", option(options, &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments)},
          {"language", option(options, &ICoreWebView2EnvironmentOptions::get_Language)},
          {"target_version", option(options, &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion)},
          {"apartment", CoInitializeEx(nullptr, COINIT_MULTITHREADED) == RPC_E_CHANGED_MODE ? "single" : "other"},
          {"app_user_model_id", app_user_model_id()},
          {"main_window_exists", FindWindowW(L"VelmoraRadioWindow", nullptr) != nullptr}});
  // No runtime on the machine, on request: the loader's answer when it finds none.
  if (environment("VELMORA_STANDIN_FAIL") == "environment") return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  if (environment("VELMORA_STANDIN_SCENARIO") == "offline") {
    DWORD cookie = 0;
    const HRESULT registered = CoRegisterClassObject(CLSID_NetworkListManager, make<NetworkListFactory>().Get(),
                                                     CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                                     &cookie);
    record({{"event", "network_list_registered"}, {"ok", SUCCEEDED(registered)}});
  }
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> done(handler);
  later([done] {
    auto created = make<Environment>();
    done->Invoke(S_OK, created.Get());
  });
  return S_OK;
}
