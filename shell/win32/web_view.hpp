// One web view inside a window: the engine's controller and view, with the private origin, the
// document-start scripts, the call channel and the policies for new windows, downloads and drops.
#pragma once

#include "config/app_config.hpp"
#include "bridge/dispatch/module_registry.hpp"
#include "frontend/asset_store.hpp"
#include "shell/policy/handover_gate.hpp"
#include "shell/policy/private_origin_reach.hpp"
#include "shell/policy/recent_decisions.hpp"
#include "shell/win32/controller_window_sync.hpp"
#include "shell/win32/file_drop_messages.hpp"
#include "shell/win32/offline_fallback.hpp"
#include "shell/win32/engine_fault_recovery.hpp"
#include "shell/win32/stream_keeper_host.hpp"
#include "shell/win32/system_theme.hpp"
#include "shell/win32/call_channel.hpp"

#include "WebView2.h"

#include <windows.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

struct WebViewSetup {
  const WindowConfig& entry;
  const AssetStore& assets;
  const ModuleRegistry& modules;
  std::vector<std::string> document_start_scripts;
  std::string start_address;
  // Given the engine's view once it is made, before the first navigation, for the shell's modules;
  // a failure ends the set-up.
  std::function<HRESULT(ICoreWebView2* view)> view_made;
  // Makes a fresh environment and gives it to `done`, for one more try at the web view.
  using EnvironmentMade = std::function<void(HRESULT result, ICoreWebView2Environment* environment)>;
  std::function<void(EnvironmentMade done)> fresh_environment;
  // The window's memory of the engine's faults, kept across the web views built in it, and what
  // the shell does when the engine itself is gone.
  EngineRecovery& recovery;
  ProcessFailureWatch::Shell engine_gone;
  // The top-level pages whose downloads may reach the user's browser.
  HandoverGate::TrustedPage may_download;
  // Where files dropped on the view are told, when the window takes drops (its drop script is
  // among the document-start scripts then); null when it does not.
  std::shared_ptr<FileDropEvents> drops;
  // The run's invoke key, which the drop script's reports carry.
  std::string invoke_key;
  // The stream keeper: its document-start script, which checks its document's origin itself and
  // so runs in the station's frames too, and the key of its own that its reports carry; both
  // empty when the window keeps no streams.
  std::string stream_keeper_script;
  std::string stream_keeper_key;
};

class WebView {
 public:
  // Called at most once, with the description of what failed, when the engine cannot give the
  // web view or refuses part of its set-up.
  using Failed = std::function<void(std::string description)>;

  WebView(WebViewSetup setup, CallChannel& channel, Failed failed);
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;
  ~WebView();

  // Asks the engine for the web view inside `parent`; the rest of the set-up follows when the
  // engine has made it, and the start address is loaded once every document-start script is
  // registered.
  void create(ICoreWebView2Environment* environment, HWND parent);
  void resize(const RECT& bounds);
  // What the window procedure tells the engine: focus, moves, minimized or back.
  ControllerWindowSync& window_sync() { return window_sync_; }
  // The system woke from sleep (its power broadcast): the stream keeper tries at once.
  void system_woke(SystemWake wake);

 private:
  HRESULT on_created(HRESULT result, ICoreWebView2Controller* controller);
  // Whether a failed creation is tried once more, from a fresh environment.
  bool retry_creation(HRESULT result);
  HRESULT configure();
  HRESULT subscribe();
  HRESULT register_scripts_then_navigate();
  void fail(std::string what, HRESULT result);

  HRESULT serve_private_origin(ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT refuse_new_window(ICoreWebView2NewWindowRequestedEventArgs* args);
  HRESULT refuse_download(ICoreWebView2DownloadStartingEventArgs* args);
  HRESULT check_navigation(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT check_frame_navigation(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT on_content_loading(ICoreWebView2ContentLoadingEventArgs* args);
  void set_backdrop(Theme theme);
  // The browser's keys, one set on every platform (shell/policy/browser_keys.hpp).
  HRESULT on_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args);
  // The program's own navigation of the top document.
  HRESULT navigate(const std::string& address);
  // A navigation handler's hand to the program's own navigation, for as long as the view lives.
  [[nodiscard]] ProgramNavigation program_navigation();
  // Hands over on a later turn of the message loop, never inside the engine's handler.
  void post_handover(HandoverKind kind, std::string address, bool user_gesture, bool from_top_document);
  [[nodiscard]] std::string top_page() const;

  WebViewSetup setup_;
  CallChannel& channel_;
  Failed failed_;
  HWND parent_ = nullptr;
  Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
  Microsoft::WRL::ComPtr<ICoreWebView2Controller> controller_;
  Microsoft::WRL::ComPtr<ICoreWebView2> view_;
  std::unique_ptr<OfflineFallback> offline_;
  std::unique_ptr<ProcessFailureWatch> failures_;
  std::unique_ptr<FileDropMessages> dropped_files_;
  std::unique_ptr<StreamKeeperHost> stream_keeper_;
  ControllerWindowSync window_sync_;
  std::size_t scripts_pending_ = 0;
  bool creation_retried_ = false;
  HandoverGate handovers_;
  // The frames' navigations: a download that one of them turned into says nothing of itself.
  RecentDecisions frame_navigations_;
  PrivateOriginReach private_reach_;
  // The engine's handlers hold this weakly: a handler that runs after the web view is gone
  // finds it expired and does nothing.
  // The view's background is the dark desktop's until the station's site commits a page.
  bool backdrop_dark_ = false;
  std::shared_ptr<WebView*> self_ = std::make_shared<WebView*>(this);
};

}  // namespace velmora
