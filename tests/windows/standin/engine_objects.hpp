// The engine's objects that the stand-in hands the shell with its events: event arguments,
// requests and responses, settings and the download operation.
#pragma once

#include "engine_stubs.hpp"
#include "shell/win32/com_object.hpp"
#include "standin_record.hpp"

#include <nlohmann/json.hpp>

#include <windows.h>
#include <wrl/client.h>

#include <string>
#include <utility>
#include <vector>

namespace standin {

using Microsoft::WRL::ComPtr;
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

class Settings final : public ComObject<StubICoreWebView2Settings3> {
 public:
  Settings() : ComObject({&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3}) {}
  // WebView2.idl, ICoreWebView2Settings::IsBuiltInErrorPageEnabled: "When disabled, a blank page is
  // displayed when the related error happens. The default value is TRUE."
  HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL enabled) override {
    record({{"event", "built_in_error_page"}, {"enabled", enabled != FALSE}});
    return S_OK;
  }
  // WebView2.idl, ICoreWebView2Settings3::AreBrowserAcceleratorKeysEnabled: FALSE "disables all
  // accelerator keys that access features specific to a web browser" (F5, Ctrl+R, Ctrl+P, Back);
  // "This setting has no effect on the AcceleratorKeyPressed event". The default is TRUE.
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) override {
    record({{"event", "browser_keys"}, {"enabled", enabled != FALSE}});
    return S_OK;
  }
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

// One posting of window.chrome.webview.postMessage: `posted` is the value the page passed.
// A file a page hands over with postMessageWithAdditionalObjects: its "absolute file path"
// (WebView2.idl, ICoreWebView2File::Path).
class File final : public ComObject<StubICoreWebView2File> {
 public:
  explicit File(std::string path) : ComObject({&IID_ICoreWebView2File}), path_(std::move(path)) {}
  HRESULT STDMETHODCALLTYPE get_Path(LPWSTR* path) override {
    *path = engine_string(path_);
    return S_OK;
  }

 private:
  std::string path_;
};

// A message's additional objects: "Entries in the collection can be nullptr if null or undefined
// was passed" (WebView2.idl, ICoreWebView2WebMessageReceivedEventArgs2::AdditionalObjects). The
// IDL names no code for an index past the end; E_INVALIDARG, as for other arguments out of range.
class ObjectCollection final : public ComObject<StubICoreWebView2ObjectCollectionView> {
 public:
  explicit ObjectCollection(std::vector<ComPtr<IUnknown>> objects)
      : ComObject({&IID_ICoreWebView2ObjectCollectionView}), objects_(std::move(objects)) {}
  HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) override {
    *count = static_cast<UINT32>(objects_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, IUnknown** object) override {
    if (index >= objects_.size()) return E_INVALIDARG;
    *object = objects_[index].Get();
    if (*object != nullptr) (*object)->AddRef();
    return S_OK;
  }

 private:
  std::vector<ComPtr<IUnknown>> objects_;
};

class MessageArgs final : public ComObject<StubICoreWebView2WebMessageReceivedEventArgs2> {
 public:
  // `files`: the paths of the files posted with the message, an empty one for a null entry.
  MessageArgs(std::string source, nlohmann::json posted, std::vector<std::string> files = {})
      : ComObject({&IID_ICoreWebView2WebMessageReceivedEventArgs, &IID_ICoreWebView2WebMessageReceivedEventArgs2}),
        source_(std::move(source)),
        posted_(std::move(posted)),
        files_(std::move(files)) {}
  HRESULT STDMETHODCALLTYPE get_AdditionalObjects(ICoreWebView2ObjectCollectionView** objects) override {
    std::vector<ComPtr<IUnknown>> list;
    for (const std::string& path : files_) {
      if (path.empty()) {
        list.emplace_back();
      } else {
        list.emplace_back(make<File>(path));
      }
    }
    return hand_out(make<ObjectCollection>(std::move(list)), objects);
  }
  // "The URI of the document that sent this web message" (WebView2.idl,
  // ICoreWebView2WebMessageReceivedEventArgs::Source): the sender's address when it posted.
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    *source = engine_string(source_);
    return S_OK;
  }
  // "If the message posted is some other kind of JavaScript type this method fails with ...
  // E_INVALIDARG" (WebView2.idl, TryGetWebMessageAsString).
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    if (!posted_.is_string()) {
      *text = nullptr;
      return E_INVALIDARG;
    }
    *text = engine_string(posted_.get<std::string>());
    return S_OK;
  }
  // "the object parameter is converted to a JSON string" (WebView2.idl, add_WebMessageReceived).
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    *json = engine_string(posted_.dump());
    return S_OK;
  }

 private:
  std::string source_;
  nlohmann::json posted_;
  std::vector<std::string> files_;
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

// IsUserInitiated: "TRUE when the navigation was initiated through a user gesture as opposed to
// programmatic navigation by page script. Navigations initiated via WebView2 APIs are considered
// as user initiated" (WebView2.idl); NavigationKind from the third interface.
class NavigationArgs final : public ComObject<StubICoreWebView2NavigationStartingEventArgs3> {
 public:
  NavigationArgs(std::string uri, UINT64 id, bool redirected = false, bool by_user = false,
                 COREWEBVIEW2_NAVIGATION_KIND kind = COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT)
      : ComObject({&IID_ICoreWebView2NavigationStartingEventArgs, &IID_ICoreWebView2NavigationStartingEventArgs2,
                   &IID_ICoreWebView2NavigationStartingEventArgs3}),
        uri_(std::move(uri)), id_(id), redirected_(redirected), by_user_(by_user), kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_NavigationKind(COREWEBVIEW2_NAVIGATION_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = engine_string(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    *id = id_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* by_user) override {
    *by_user = by_user_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) override {
    *redirected = redirected_;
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
  bool redirected_;
  bool by_user_;
  COREWEBVIEW2_NAVIGATION_KIND kind_;
  bool cancel_ = false;
};

// One key of AcceleratorKeyPressed: "runs when an accelerator key or key combo is pressed or
// released while the WebView is focused" (WebView2.idl, add_AcceleratorKeyPressed); the host
// reads Ctrl and Alt from the thread's keyboard state, as the SDK's samples do.
class AcceleratorKeyArgs final : public ComObject<StubICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  AcceleratorKeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key)
      : ComObject({&IID_ICoreWebView2AcceleratorKeyPressedEventArgs}), kind_(kind), virtual_key_(virtual_key) {}
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtual_key) override {
    *virtual_key = virtual_key_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    *handled = handled_ ? TRUE : FALSE;
    return S_OK;
  }
  bool handled_ = false;

 private:
  COREWEBVIEW2_KEY_EVENT_KIND kind_;
  UINT virtual_key_;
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
  ContentLoadingArgs(bool error_page, UINT64 id)
      : ComObject({&IID_ICoreWebView2ContentLoadingEventArgs}), error_page_(error_page), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* error_page) override {
    *error_page = error_page_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    *id = id_;
    return S_OK;
  }

 private:
  bool error_page_;
  UINT64 id_;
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

class SourceChangedArgs final : public ComObject<StubICoreWebView2SourceChangedEventArgs> {
 public:
  explicit SourceChangedArgs(bool new_document)
      : ComObject({&IID_ICoreWebView2SourceChangedEventArgs}), new_document_(new_document) {}
  HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* new_document) override {
    *new_document = new_document_ ? TRUE : FALSE;
    return S_OK;
  }

 private:
  bool new_document_;
};

class Download final : public ComObject<StubICoreWebView2DownloadOperation> {
 public:
  explicit Download(std::string uri) : ComObject({&IID_ICoreWebView2DownloadOperation}), uri_(std::move(uri)) {}
  // The shell reads the address only to hand the download over; the record shows whether it did.
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    record({{"event", "download_address_read"}, {"uri", uri_}});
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

}  // namespace standin
