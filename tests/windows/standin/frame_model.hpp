// A frame of the page as the stand-in plays it: created, loading its documents, posting to and
// hearing from the host through its own frame object. Every behaviour names the place in the
// SDK's WebView2.idl that it follows.
#pragma once

#include "engine_objects.hpp"
#include "event_queue.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace standin {

class Frame final : public ComObject<StubICoreWebView2Frame2> {
 public:
  explicit Frame(std::string name) : ComObject({&IID_ICoreWebView2Frame, &IID_ICoreWebView2Frame2}), name_(std::move(name)) {}

  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override {
    *name = engine_string(name_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2FrameContentLoadingEventHandler* handler,
                                               EventRegistrationToken* token) override {
    content_loading_.emplace_back(handler);
    token->value = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_Destroyed(ICoreWebView2FrameDestroyedEventHandler* handler,
                                          EventRegistrationToken* token) override {
    destroyed_.emplace_back(handler);
    token->value = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2FrameWebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    message_received_.emplace_back(handler);
    token->value = 1;
    record({{"event", "subscribed"}, {"to", "FrameWebMessageReceived"}, {"frame", name_}});
    return S_OK;
  }
  // "The message is delivered asynchronously. If a navigation occurs before the message is posted
  // to the page, the message is discarded" (WebView2.idl, ICoreWebView2Frame2::PostWebMessageAsJson).
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    if (destroyed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    post([self = ComPtr<Frame>(this), document = document_, posted = nlohmann::json::parse(utf8(json))] {
      if (self->document_ != document || self->destroyed) return;
      record({{"event", "frame_posted"}, {"frame", self->name_}, {"to", self->shown_}, {"json", posted}});
    });
    return S_OK;
  }

  // The frame commits a new document at `uri`: "ContentLoading triggers before any content is
  // loaded, including scripts added with AddScriptToExecuteOnDocumentCreated" (WebView2.idl,
  // ICoreWebView2Frame2::add_ContentLoading).
  void loads(const std::string& uri, UINT64 navigation_id) {
    ++document_;
    shown_ = uri;
    auto args = make<ContentLoadingArgs>(false, navigation_id);
    raise(content_loading_, static_cast<ICoreWebView2Frame*>(this), args.Get());
    record({{"event", "frame_loaded"}, {"frame", name_}, {"uri", uri}});
  }
  // The frame's document posts `posted`: "the object parameter is converted to a JSON string and
  // is posted asynchronously to the host process" (WebView2.idl, ICoreWebView2Frame2::add_WebMessageReceived).
  void posts(const nlohmann::json& posted) {
    post([self = ComPtr<Frame>(this), from = shown_, posted] {
      if (self->destroyed) return;
      auto args = make<MessageArgs>(from, posted);
      raise(self->message_received_, static_cast<ICoreWebView2Frame*>(self.Get()), args.Get());
    });
  }
  // "The Destroyed event is raised when the iframe corresponding to this CoreWebView2Frame object
  // is removed or the document containing that iframe is destroyed" (WebView2.idl).
  void removed() {
    destroyed = true;
    raise(destroyed_, static_cast<ICoreWebView2Frame*>(this), static_cast<IUnknown*>(nullptr));
  }

  bool destroyed = false;

 private:
  std::string name_;
  std::string shown_;
  int document_ = 0;
  std::vector<ComPtr<ICoreWebView2FrameContentLoadingEventHandler>> content_loading_;
  std::vector<ComPtr<ICoreWebView2FrameDestroyedEventHandler>> destroyed_;
  std::vector<ComPtr<ICoreWebView2FrameWebMessageReceivedEventHandler>> message_received_;
};

class FrameCreatedArgs final : public ComObject<StubICoreWebView2FrameCreatedEventArgs> {
 public:
  explicit FrameCreatedArgs(ComPtr<Frame> frame) : ComObject({&IID_ICoreWebView2FrameCreatedEventArgs}), frame_(std::move(frame)) {}
  HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** frame) override { return hand_out(frame_, frame); }

 private:
  ComPtr<Frame> frame_;
};

}  // namespace standin
