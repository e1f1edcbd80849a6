// A stand-in for the WebView2 engine, built as the loader library (WebView2Loader.dll) for the
// tests only: the real engine runtime cannot be installed under Wine. It implements the few
// interfaces the window shell uses, writes what the shell asks of them to a record (one JSON
// object a line, at the path in VELMORA_STANDIN_RECORD), and then plays the engine's side of a
// scenario (scenarios.cpp). Everything reaches the shell later, through its message loop, one
// handler at a time, as the real engine's callbacks do (event_queue.hpp).
#include "event_queue.hpp"
#include "network_list.hpp"
#include "scenarios.hpp"
#include "web_view_model.hpp"

#include <shobjidl.h>

#include <cstdint>

using namespace standin;

namespace {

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
  // WebView2.idl, ICoreWebView2Controller2::DefaultBackgroundColor: what the view shows before
  // (and under) any web content.
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override {
    record({{"event", "default_background"}, {"rgb", {colour.R, colour.G, colour.B}}, {"alpha", colour.A}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override {
    record({{"event", "external_drop"}, {"allowed", allow != FALSE}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                      EventRegistrationToken* token) override {
    return view_->add_accelerator_key(handler, token);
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

class BrowserExitArgs final : public ComObject<StubICoreWebView2BrowserProcessExitedEventArgs> {
 public:
  BrowserExitArgs() : ComObject({&IID_ICoreWebView2BrowserProcessExitedEventArgs}) {}
  HRESULT STDMETHODCALLTYPE get_BrowserProcessExitKind(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* kind) override {
    *kind = COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED;
    return S_OK;
  }
};

// The runtime's environment. Of the later interfaces only BrowserProcessExited is offered (as an
// ICoreWebView2Environment5); the shell asks for nothing else of 2 to 5.
class Environment final : public ComObject<StubICoreWebView2Environment5> {
 public:
  Environment()
      : ComObject({&IID_ICoreWebView2Environment, &IID_ICoreWebView2Environment2, &IID_ICoreWebView2Environment3,
                   &IID_ICoreWebView2Environment4, &IID_ICoreWebView2Environment5}) {}
  HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
    exited_.emplace_back(handler);
    token->value = static_cast<INT64>(exited_.size());
    record({{"event", "subscribed"}, {"to", "BrowserProcessExited"}});
    return S_OK;
  }
  // "raised when the collection of WebView2 Runtime processes for the browser process of this
  // environment terminate ... after all resources have been released (including the user data
  // folder)" (WebView2.idl, add_BrowserProcessExited).
  void browser_process_exited() {
    record({{"event", "browser_process_exited"}});
    auto args = make<BrowserExitArgs>();
    raise(exited_, static_cast<ICoreWebView2Environment*>(this), args.Get());
  }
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
    post([done, self, parent] {
      // A set-up failure of the engine's own, on request. The app "should retry
      // CreateCoreWebView2Controller upon failure, unless the error code is
      // HRESULT_FROM_WIN32(ERROR_INVALID_STATE)"; "In rare cases the creation can fail with
      // E_UNEXPECTED" (WebView2.idl, CreateCoreWebView2Controller).
      static int failures = 0;
      const std::string fail = environment("VELMORA_STANDIN_FAIL");
      HRESULT failure = S_OK;
      if (fail == "controller" || (fail == "controller-once" && failures == 0)) failure = E_UNEXPECTED;
      if (fail == "controller-invalid-state") failure = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
      if (FAILED(failure)) {
        ++failures;
        call_handler([&] { done->Invoke(failure, nullptr); });
        return;
      }
      auto view = make<View>();
      view->environment_ = self;
      view->on_first_navigation = play_scenario;
      auto controller = make<Controller>(view, parent);
      call_handler([&] { done->Invoke(S_OK, controller.Get()); });
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* body, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override {
    auto answer = make<Response>(body, status, utf8(reason), utf8(headers));
    *response = answer.Detach();
    return S_OK;
  }

 private:
  std::vector<ComPtr<ICoreWebView2BrowserProcessExitedEventHandler>> exited_;
};

}  // namespace

void standin::browser_process_exited(ICoreWebView2Environment* environment) {
  static_cast<Environment*>(environment)->browser_process_exited();
}

namespace {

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
  // The scenarios that change the network play the system's network list too.
  if (const std::string scenario = environment("VELMORA_STANDIN_SCENARIO"); scenario == "offline" || scenario == "keeper" || scenario == "seeded") {
    DWORD cookie = 0;
    const HRESULT registered = CoRegisterClassObject(CLSID_NetworkListManager, make<NetworkListFactory>().Get(),
                                                     CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                                     &cookie);
    record({{"event", "network_list_registered"}, {"ok", SUCCEEDED(registered)}});
  }
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> done(handler);
  post([done] {
    auto created = make<Environment>();
    call_handler([&] { done->Invoke(S_OK, created.Get()); });
  });
  return S_OK;
}
